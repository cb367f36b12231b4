{
Level 122, FileName bf7a,
// The first flyable mission, quick flight 0x7A33: the player's flight of two
// patrols the lines, an enemy patrol crosses them, a convoy drives up to the
// front, and the mission ends after twenty minutes.
Level 122,

ItemGroup airfield = {
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 0, Y 0, Z -KM_1 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 4000, Y 0, Z -KM_1 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X -3000, Y 0, Z -95000 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 2000, Y 0, Z -90000 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_AAGUN, Posn { Abs { X 6000, Y 0, Z -98000 } } }
},

Route patrolroute = {
	WayPoint { Posn { Abs { X 0, Y FEET_5000, Z 0 } }, Vel CRUISE_SPEED },
	WayPoint { Posn { Abs { X KM_5, Y FEET_5000, Z KM_5 } }, Action WP_LOITER },
	WayPoint { Posn { Abs { X 0, Y FEET_1000, Z -KM_1 } }, Action WP_ENDROUTE }
},

AirGroup playerflight = {
	Posn { Abs { X 0, Y FEET_1000, Z -KM_1 } },
	Route patrolroute,
	Formation FORM_VIC,
	Duty DUTY_PATROL,
	AirItem flightleader = { Side NAT_ALLIED, Type PT_CAMEL, Skill SKILL_AVERAGE, Character CHAR_STEADY },
	AirItem { Side NAT_ALLIED, Type PT_CAMEL, Skill SKILL_AVERAGE, Leader flightleader }
},

AirGroup enemypatrol = {
	Posn { Abs { X KM_5, Y FEET_5000, Z 900000 } },
	Route {
		WayPoint { Posn { Abs { X KM_5, Y FEET_5000, Z 0 } }, Range KM_1 },
		WayPoint { Posn { Abs { X -KM_5, Y FEET_5000, Z 0 } }, Action WP_LOOP }
	},
	Formation FORM_ECHELON,
	AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT },
	AirItem { Side NAT_CENTRAL, Type PT_ALBATROS, Skill SKILL_NOVICE, Character {Select CHAR_CAUTIOUS, CHAR_STEADY} }
},

GroundGroup convoy = {
	Posn { Abs { X -KM_5, Y 0, Z 600000 } },
	Route {
		WayPoint { Posn { Abs { X -KM_5, Y 0, Z 300000 } } },
		WayPoint { Posn { Abs { X -400000, Y 0, Z 100000 } }, Action WP_ENDROUTE }
	},
	Formation FORM_COLUMN,
	GroundItem { Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 100 },
	GroundItem { Side NAT_CENTRAL, Type VT_STAFFCAR, Shape SHAPE_STAFFCAR, MoveCode MOVE_VEHICLE, Vel 100 }
},

// Twenty minutes after the start the mission ends.
Event missionclock = { Start { Mins 20 }, Setval { MissionEndState, END_TIMEUP }, Comment {Time up} },

BattleField firstflight = {
	FileName qf7a33.bf,
	Title {Patrol over the lines},
	Comment {The first flight: a patrol of two, an enemy patrol and a convoy.},
	Setval { PlayerAircraftType, PT_CAMEL },
	ItemGroup airfield,
	AirGroup playerflight,
	AirGroup enemypatrol,
	GroundGroup convoy,
	Event missionclock
}

}
