// The first flyable mission, quick flight 0x7A33: the player's flights (as
// many as the mission's squadron puts up; its first aircraft leads) patrol
// the lines, an enemy patrol of two crosses them, a convoy drives up to the
// front, and the mission ends after twenty minutes. The villages round about
// carry their names for the route map (sector.bf).
// Positions lie round (41943040, 15728640), the middle of the landscape's
// region B (data/landscape/land.txt), whose ground they stand on.
// Items on the ground give Y -10: a height of 10 cm above the ground, which
// stands them on it (a Y of 0 would be sea level).
Level 122,

ItemGroup airfield = {
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 41943040, Y -10, Z 15628640 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 41947040, Y -10, Z 15628640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 41940040, Y -10, Z 15633640 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 41945040, Y -10, Z 15638640 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_AAGUN, Posn { Abs { X 41949040, Y -10, Z 15630640 } } },
	SimpleItem { Shape SHAPE_TREE, Posn { Abs { X 41937040, Y -10, Z 15631640 } } },
	SimpleItem { Shape SHAPE_TREE, Posn { Abs { X 41936540, Y -10, Z 15629640 } } }
},

// The enemy's aerodrome behind the lines, one group shape.
ItemGroup enemyfield = {
	SimpleItem { Shape SHAPE_AERODROME, Posn { Abs { X 43443040, Y -10, Z 17528640 } } }
},

Route patrolroute = {
	WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 15728640 } }, Vel CRUISE_SPEED },
	WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16228640 } }, Action WP_LOITER },
	WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } }, Action WP_ENDROUTE }
},

AirGroup playerflight = {
	Posn { Abs { X 41943040, Y FEET_1000, Z 15628640 } },
	Route patrolroute,
	Formation FORM_STACKEDV,
	Duty DUTY_PATROL,
	AirItem { Side NAT_ALLIED, Type PT_CAMEL, Skill SKILL_AVERAGE, Character CHAR_STEADY },
	AirItem { Side NAT_ALLIED, Type PT_CAMEL, Skill SKILL_AVERAGE }
},

AirGroup enemypatrol = {
	Posn { Abs { X 42443040, Y FEET_5000, Z 16628640 } },
	Route {
		WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 15728640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 41443040, Y FEET_5000, Z 15728640 } }, Action WP_LOOP }
	},
	Formation FORM_FLATV,
	NumInWing 2,
	AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT },
	AirItem { Side NAT_CENTRAL, Type PT_ALBATROS, Skill SKILL_NOVICE, Character {Select CHAR_CAUTIOUS, CHAR_STEADY} }
},

GroundGroup convoy = {
	Posn { Abs { X 41443040, Y -10, Z 16328640 } },
	Route {
		WayPoint { Posn { Abs { X 41443040, Y 0, Z 16028640 } } },
		WayPoint { Posn { Abs { X 41543040, Y 0, Z 15828640 } }, Action WP_ENDROUTE }
	},
	Formation FORM_LINEASTERN,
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
	ItemGroup enemyfield,
	ItemGroup landplaces,
	AirGroup playerflight,
	AirGroup enemypatrol,
	GroundGroup convoy,
	Event missionclock
}
