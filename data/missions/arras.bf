// The campaign "CARRAS" (allied side: side value 0, game mode 9). Its
// header's title is empty, so the screens name it by its directory.
Level 4,

BattleField {
	FileName arras.bf,
	Title {Spring over Arras},
	Comment {April 1917. The squadron's scouts cover the spotters over the Scarpe while the army attacks.},
	Comment {The squadron moves up to the field by the river. New pilots are on their way from England.},
	Family {544924800 32400 2 2 @ @ 0 0 0 0 0 0 0 0 0 0 0 0 0},
	Setval { PlayerAircraftType, PT_NIEUPORT17 },
	ItemGroup alliedfield,
	ItemGroup centralfield,
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 15728640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16228640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_STACKEDV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_NIEUPORT17, Skill SKILL_AVERAGE, Character CHAR_STEADY },
		AirItem { Side NAT_ALLIED, Type PT_NIEUPORT17, Skill SKILL_AVERAGE }
	},
	AirGroup {
		Posn { Abs { X 42443040, Y FEET_5000, Z 16628640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 15728640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41443040, Y FEET_5000, Z 15728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV,
		NumInWing 3,
		NumInForm 3,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT },
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT },
		AirItem { Side NAT_CENTRAL, Type PT_HALBERSTADT, Skill SKILL_NOVICE, Character CHAR_CAUTIOUS, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event clock30
}
