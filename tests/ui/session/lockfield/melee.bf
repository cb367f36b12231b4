// The melee of the lock-step runs, in the place of the session's first
// mission (0x7A49): the players' gaggle as the game's own melee has it, with
// what a game of eight players otherwise lacks. Among the players an enemy
// flight of four scouts set to engage on sight, which flies at them from 2 km
// ahead, and below them a pair of two-seaters on a circuit (their rear
// gunners at work); on the ground below
// a column of lorries on a road across the lines and a battery of two light
// guns and a machine gun beside it. Every position lies round the game's
// melee, over the lines in the middle of the landscape's region B.
Level 122,

BattleField {
	FileName mp7a49.bf,
	Title {The melee},
	Comment {All the pilots together over the lines, with enemy flights and a column below.},
	ItemGroup {
		SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 42393040, Y -10, Z 16128640 } } },
		SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42403040, Y -10, Z 16134640 } } },
		SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 42443040, Y -10, Z 16118640 } }, Heading ANGLE_90 }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42423040, Y -10, Z 16508640 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42468040, Y -10, Z 16513640 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42443040, Y -10, Z 16548640 } } }
	},
	AirGroup {
		Posn { Abs { X 42443040, Y FEET_5000, Z 16428640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16728640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42743040, Y FEET_5000, Z 16528640 } } },
			WayPoint { Posn { Abs { X 42143040, Y FEET_5000, Z 16528640 } }, Action WP_LOOP }
		},
		Formation FORM_GAGGLE,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY }
	},
	AirGroup {
		Posn { Abs { X 42463040, Y 160000, Z 16628640 } },
		Route {
			WayPoint { Posn { Abs { X 42463040, Y 160000, Z 16328640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42423040, Y 160000, Z 16728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	AirGroup {
		Posn { Abs { X 42343040, Y 120000, Z 16328640 } },
		Route {
			WayPoint { Posn { Abs { X 42343040, Y 120000, Z 16728640 } } },
			WayPoint { Posn { Abs { X 42543040, Y 120000, Z 16728640 } } },
			WayPoint { Posn { Abs { X 42543040, Y 120000, Z 16328640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DFW, PT_RUMPLER}, Shape SHAPE_TWOSEATER_2, Skill SKILL_NOVICE, Morale 60, Character CHAR_CAUTIOUS, MoveCode MOVE_WAYPOINT, Vel 400 }
	},
	GroundGroup {
		Posn { Abs { X 42443040, Y -10, Z 16728640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y 0, Z 16528640 } } },
			WayPoint { Posn { Abs { X 42443040, Y 0, Z 16328640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	}
}
