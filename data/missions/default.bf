// The directory "default": two flights over the lines from the allied side.
Level 1,

BattleField {
	FileName patrol.bf,
	Title {Morning patrol},
	Comment {A patrol of two along the lines at five thousand feet. Two enemy scouts are about.},
	Family {546825600 28800 2 2 @ @ 0 0 0 0 0 0 0 0 0 0 0 0 0},
	Setval { PlayerAircraftType, PT_CAMEL },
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
		AirItem { Side NAT_ALLIED, Type PT_CAMEL, Skill SKILL_AVERAGE, Character CHAR_STEADY },
		AirItem { Side NAT_ALLIED, Type PT_CAMEL, Skill SKILL_AVERAGE }
	},
	AirGroup {
		Posn { Abs { X 42443040, Y FEET_5000, Z 16628640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 15728640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41443040, Y FEET_5000, Z 15728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV,
		NumInWing 2,
		NumInForm 2,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT },
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROS, Skill SKILL_NOVICE, Character CHAR_CAUTIOUS }
	},
	Event clock20
},

BattleField {
	FileName escort.bf,
	Title {Escort for the spotters},
	Comment {Two two-seaters photograph the enemy's trenches; keep the scouts off them until they turn for home.},
	Family {546825600 36000 2 2 @ @ 0 0 0 0 0 0 0 0 0 0 0 0 0},
	Setval { PlayerAircraftType, PT_SE5A },
	ItemGroup alliedfield,
	ItemGroup centralfield,
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_5000, Z 15728640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16328640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_STACKEDV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_SE5A, Skill SKILL_AVERAGE, Character CHAR_STEADY },
		AirItem { Side NAT_ALLIED, Type PT_SE5A, Skill SKILL_AVERAGE }
	},
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_5000, Z 15828640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16428640 } } },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		NumInWing 2,
		NumInForm 2,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_NOVICE, Character CHAR_CAUTIOUS, MoveCode MOVE_WAYPOINT },
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_NOVICE, Character CHAR_CAUTIOUS, MoveCode MOVE_WAYPOINT }
	},
	AirGroup {
		Posn { Abs { X 42943040, Y FEET_5000, Z 16828640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16428640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42943040, Y FEET_5000, Z 16828640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV,
		NumInWing 3,
		NumInForm 3,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT },
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_NOVICE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT },
		AirItem { Side NAT_CENTRAL, Type PT_PFALZDIII, Skill SKILL_NOVICE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event clock30
}
