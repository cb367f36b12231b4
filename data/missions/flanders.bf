// The campaign "CFLANDERS" (central side: side value 1, game mode 8).
Level 5,

BattleField {
	FileName flanders.bf,
	Title {Summer over Flanders},
	Comment {July 1917. The squadron defends the sky over the salient against the enemy's spotters and their escorts.},
	Comment {The squadron's new scouts have arrived at the field. The enemy's guns have been firing for a week.},
	Family {552096000 36000 2 2 A @ 0 0 0 0 0 0 0 0 0 0 0 0 0},
	Setval { PlayerAircraftType, PT_ALBATROSDIII },
	ItemGroup centralfield,
	ItemGroup alliedfield,
	AirGroup {
		Posn { Abs { X 43443040, Y FEET_1000, Z 17528640 } },
		Route {
			WayPoint { Posn { Abs { X 43443040, Y FEET_5000, Z 17428640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16428640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 43443040, Y FEET_1000, Z 17528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_STACKEDV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_STEADY },
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE }
	},
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_5000, Z 15728640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16428640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 15728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV,
		NumInWing 3,
		NumInForm 3,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_NOVICE, Character CHAR_CAUTIOUS, MoveCode MOVE_WAYPOINT },
		AirItem { Side NAT_ALLIED, Type PT_SE5A, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT },
		AirItem { Side NAT_ALLIED, Type PT_SE5A, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event clock30
}
