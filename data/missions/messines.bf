// The directory "MMESSINES": a balloon line to break, and a flight without a
// title (its file name stands for it on the screens).
Level 2,

BattleField {
	FileName balloons.bf,
	Title {Balloon busting},
	Comment {The enemy's observation line stands behind the ridge. Go in low past the guns and come home before the scouts climb.},
	Family {550022400 50400 2 2 @ D 0 0 0 0 0 0 0 0 0 0 0 0 0},
	Setval { PlayerAircraftType, PT_NIEUPORT17 },
	ItemGroup alliedfield,
	ItemGroup centralfield,
	ItemGroup {
		SimpleItem { Shape SHAPE_AAGUN, Posn { Abs { X 42643040, Y -10, Z 16528640 } } },
		SimpleItem { Shape SHAPE_AAGUN, Posn { Abs { X 42743040, Y -10, Z 16628640 } } },
		SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42693040, Y -10, Z 16578640 } } }
	},
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 16228640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42693040, Y FEET_1000, Z 16578640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Type PT_NIEUPORT17, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE },
		AirItem { Side NAT_ALLIED, Type PT_NIEUPORT17, Skill SKILL_NOVICE }
	},
	AirGroup {
		Posn { Abs { X 43443040, Y FEET_1000, Z 17528640 } },
		Route {
			WayPoint { Posn { Abs { X 42693040, Y FEET_5000, Z 16578640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43443040, Y FEET_5000, Z 17528640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV,
		NumInWing 2,
		NumInForm 2,
		AirItem { Side NAT_CENTRAL, Type PT_HALBERSTADT, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT },
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_NOVICE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event clock20
},

BattleField {
	FileName dawn.bf,
	Comment {A dawn flight over the ridge before the mines go up. Keep clear of the ground.},
	Family {550022400 18000 1 1 @ @ 0 0 0 0 0 0 0 0 0 0 0 0 0},
	Setval { PlayerAircraftType, PT_TRIPLANE },
	ItemGroup alliedfield,
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_5000, Z 15728640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16228640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_STACKEDV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_TRIPLANE, Skill SKILL_AVERAGE, Character CHAR_STEADY }
	},
	AirGroup {
		Posn { Abs { X 42943040, Y FEET_5000, Z 16728640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16228640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42943040, Y FEET_5000, Z 16728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV,
		NumInWing 2,
		NumInForm 2,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT },
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_NOVICE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event clock20
}
