// Level 0x7A, files 0x7A34 to 0x7A38: the third career's war in its sector
// (sector.bf). A mission of that career loads, after its own file, the war
// situation (0x7A34), each running war event's file (0x7A37 for a column of
// tanks, 0x7A38 for one of lorries), a strike (0x7A35) for each strike
// target, the attacks on random targets (0x7A33, the first flight) and the
// closing file; the marker map loads the same without the mission's own
// file and the attacks. 0x7A36 is a patrol of the sector, a mission of the
// career's table.
Level 122,

// The war situation: the places, the targets, the home aerodrome with the
// home point, the anti-aircraft sites, the enemy's aerodrome with the raid
// bases and the war's targets.
BattleField {
	FileName mode3sit.bf,
	Title {The sector},
	ItemGroup sectorplaces,
	ItemGroup sectortargets,
	ItemGroup sectorhome,
	ItemGroup sectorflak,
	ItemGroup sectorenemy,
	ItemGroup sectorwar
},

// A strike: a pair of the enemy's two-seaters from his aerodrome over the
// depot at Bellecourt and back.
BattleField {
	FileName mode3stk.bf,
	Title {Strike},
	AirGroup {
		Posn { Abs { X 25386600, Y FEET_5000, Z 27504500 } },
		Route {
			WayPoint { Posn { Abs { X 24826600, Y FEET_5000, Z 27164500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25386600, Y FEET_1000, Z 27504500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DFW, PT_RUMPLER, PT_LVG}, Shape SHAPE_TWOSEATER_2, Skill SKILL_NOVICE, Character CHAR_CAUTIOUS, MoveCode MOVE_WAYPOINT, Vel 400 }
	}
},

// A patrol of the sector: the player's flight (the group without a wing
// size) takes off from the home aerodrome, flies over the two points where
// a new career's waypoint markers stand and comes home; an enemy pair
// patrols the lines.
BattleField {
	FileName mode3pat.bf,
	Title {Patrol over the sector},
	ItemGroup sectorhome,
	ItemGroup sectorplaces,
	AirGroup {
		Posn { Abs { X 24476600, Y -10, Z 27054500 } },
		Route {
			WayPoint { Posn { Abs { X 24560000, Y FEET_5000, Z 27680200 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25167800, Y FEET_5000, Z 27000000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Attitude { Heading ANGLE_90 } }
	},
	AirGroup {
		Posn { Abs { X 25306600, Y FEET_5000, Z 27504500 } },
		Route {
			WayPoint { Posn { Abs { X 25046600, Y FEET_5000, Z 27704500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25046600, Y FEET_5000, Z 27104500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROS, PT_DR1}, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event missionclock
},

// A war event of tanks (band 0xF70): a column east of the lines, driving
// west to the bridge over the lines. The column's first vehicle is the
// event's target on the maps.
BattleField {
	FileName mode3tnk.bf,
	Title {Tanks},
	GroundGroup {
		Posn { Abs { X 25246600, Y -10, Z 27444500 } },
		Route {
			WayPoint { Posn { Abs { X 25126600, Y 0, Z 27414500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN,
		GroundItem { UIDBand MapSpecialBand, Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 60 },
		GroundItem { UIDBand MapSpecialBand, Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 60 },
		GroundItem { UIDBand MapSpecialBand, Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 60 }
	}
},

// A war event of lorries (band 0x280): a supply column behind the enemy's
// lines on its way to his aerodrome.
BattleField {
	FileName mode3lor.bf,
	Title {Lorries},
	GroundGroup {
		Posn { Abs { X 25296600, Y -10, Z 27244500 } },
		Route {
			WayPoint { Posn { Abs { X 25376600, Y 0, Z 27454500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN,
		GroundItem { UIDBand EnemyGroundBand, Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 100 },
		GroundItem { UIDBand EnemyGroundBand, Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 100 },
		GroundItem { UIDBand EnemyGroundBand, Side NAT_CENTRAL, Type VT_STAFFCAR, Shape SHAPE_STAFFCAR, MoveCode MOVE_VEHICLE, Vel 100 }
	}
}
