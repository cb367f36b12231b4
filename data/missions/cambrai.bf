// The directory "MCAMBRAI": ground attack ahead of the tanks.
Level 3,

BattleField {
	FileName lowlevel.bf,
	Title {Low over the wire},
	Comment {The tanks go forward in the fog. Strafe the column on the road behind the enemy's lines and come home.},
	Family {564364800 32400 2 2 @ D 0 0 0 0 0 0 0 0 0 0 0 0 0},
	Setval { PlayerAircraftType, PT_CAMEL },
	ItemGroup alliedfield,
	ItemGroup centralfield,
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } },
		Route {
			WayPoint { Posn { Abs { X 41443040, Y FEET_1000, Z 16228640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41543040, Y FEET_1000, Z 16028640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Type PT_CAMEL, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE },
		AirItem { Side NAT_ALLIED, Type PT_CAMEL, Skill SKILL_NOVICE }
	},
	GroundGroup {
		Posn { Abs { X 41443040, Y -10, Z 16328640 } },
		Route {
			WayPoint { Posn { Abs { X 41443040, Y 0, Z 16028640 } } },
			WayPoint { Posn { Abs { X 41543040, Y 0, Z 15828640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN,
		NumInForm 3,
		GroundItem { Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 100 },
		GroundItem { Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 100 },
		GroundItem { Side NAT_CENTRAL, Type VT_STAFFCAR, Shape SHAPE_STAFFCAR, MoveCode MOVE_VEHICLE, Vel 100 }
	},
	Event clock20
}
