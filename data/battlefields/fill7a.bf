// Level 0x7A: the second career's missions (0x7A01 to 0x7A16) and the
// third career's (0x7A17 to 0x7A26), then placeholders before the quick
// flights at 0x7A33.
Event careerclock = { Start { Mins 30 }, Setval { MissionEndState, END_TIMEUP }, Comment {Time up} },
// The second career flies for the Central powers, from a field north of the lines.
Level 122,
// The home aerodrome of these missions; the named hangar is the flights' home.
ItemGroup career7afield = {
	SimpleItem career7ahome = { UIDBand HomeBand, Shape SHAPE_HANGAR, Posn { Abs { X 42943040, Y -10, Z 17150000 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 42948040, Y -10, Z 17150000 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42946040, Y -10, Z 17156000 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 42952040, Y -10, Z 17159000 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42933040, Y -10, Z 17142000 } } }
},
// What the route map shows of the sector round the home aerodrome, one item
// of each of its categories (the identifier bands of src/H/uidbands.h): the
// enemy's aerodrome and what lies behind his lines to the south, our own
// railhead, depots, dump, headquarters and armour to the north. The
// missions also carry the region's villages (sector.bf) for their names.
ItemGroup career7amarks = {
	SimpleItem { UIDBand BandAtC40, Shape SHAPE_AERODROME, Posn { Abs { X 42143040, Y -10, Z 15600000 } } },
	SimpleItem { UIDBand RandomTargetBand, Shape SHAPE_DEPOT, Posn { Abs { X 41443040, Y -10, Z 15850000 } } },
	SimpleItem { UIDBand RaidTargetBand, Shape SHAPE_DEPOT, Posn { Abs { X 42743040, Y -10, Z 15500000 } } },
	SimpleItem { UIDBand MapSpecialBand, Shape SHAPE_LORRY, Posn { Abs { X 41543040, Y -10, Z 16100000 } } },
	SimpleItem { UIDBand BandAtF00, Shape SHAPE_LORRY, Posn { Abs { X 41943040, Y -10, Z 16700000 } } },
	SimpleItem { UIDBand BandAtC80, Shape SHAPE_DEPOT, Posn { Abs { X 41343040, Y -10, Z 17400000 } } },
	SimpleItem { UIDBand BandAtD00, Shape SHAPE_DEPOT, Posn { Abs { X 42443040, Y -10, Z 17300000 } } },
	SimpleItem { UIDBand BandAtD80, Shape SHAPE_BRIDGE, Posn { Abs { X 40743040, Y -10, Z 16900000 } } },
	SimpleItem { UIDBand BandAtD40, Shape SHAPE_DEPOT, Posn { Abs { X 40543040, Y -10, Z 17500000 } } },
	SimpleItem { UIDBand BandAtDC0, Shape SHAPE_TENT, Posn { Abs { X 41743040, Y -10, Z 17600000 } } }
},
// 0x7A01: line patrol.
BattleField {
	FileName c7a01.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42193040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42293040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42793040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41893040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 42193040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 43093040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43093040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41593040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A02: escort.
BattleField {
	FileName c7a02.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43243040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43243040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43443040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 43043040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43243040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 43143040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 43443040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 43043040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43243040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43743040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 43443040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 44043040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_SE5A, PT_SPAD}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A03: balloon attack.
BattleField {
	FileName c7a03.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42643040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42843040, Y 91440, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42943040, Y FEET_1000, Z 15850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42743040, Y 91440, Z 16550000 } } },
			WayPoint { Posn { Abs { X 42643040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 42943040, Y FEET_1000, Z 15850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42958040, Y -10, Z 15860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 42923040, Y -10, Z 15845000 } } }
	},
	Event careerclock
},
// 0x7A04: interception.
BattleField {
	FileName c7a04.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43693040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43793040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 44293040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 43393040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43693040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 44393040, Y 243840, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 44093040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 44393040, Y 243840, Z 15450000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7A05: escort.
BattleField {
	FileName c7a05.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43093040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43293040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42893040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43093040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 42993040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 43293040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42893040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43093040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DFW, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43593040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 43293040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43893040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A06: ground attack.
BattleField {
	FileName c7a06.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42493040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42693040, Y 91440, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42793040, Y FEET_1000, Z 15850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42593040, Y 91440, Z 16550000 } } },
			WayPoint { Posn { Abs { X 42493040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 42773040, Y -10, Z 15830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42818040, Y -10, Z 15865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 42793040, Y -10, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42793040, Y 0, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42793040, Y 0, Z 16050000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_ALLIED, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7A07: line patrol.
BattleField {
	FileName c7a07.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43543040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43643040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 44143040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 43243040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43543040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 44443040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 44443040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42943040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_SPAD, PT_NIEUPORT17}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A08: escort.
BattleField {
	FileName c7a08.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42943040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42943040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43143040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42743040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42943040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 42843040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 43143040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42743040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42943040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43443040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 43143040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43743040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_NIEUPORT17, PT_CAMEL}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A09: balloon attack.
BattleField {
	FileName c7a09.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42343040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42543040, Y 91440, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42643040, Y FEET_1000, Z 15850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42443040, Y 91440, Z 16550000 } } },
			WayPoint { Posn { Abs { X 42343040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 42643040, Y FEET_1000, Z 15850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42658040, Y -10, Z 15860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 42623040, Y -10, Z 15845000 } } }
	},
	Event careerclock
},
// 0x7A0A: interception.
BattleField {
	FileName c7a0a.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43393040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43493040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43993040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 43093040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43393040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 44093040, Y 243840, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43793040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 44093040, Y 243840, Z 15450000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7A0B: escort.
BattleField {
	FileName c7a0b.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42793040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42793040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42993040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42593040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42793040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 42693040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 42993040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42593040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42793040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DFW, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43293040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 42993040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43593040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_SPAD, PT_NIEUPORT17}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A0C: ground attack.
BattleField {
	FileName c7a0c.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42193040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42393040, Y 91440, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42493040, Y FEET_1000, Z 15850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42293040, Y 91440, Z 16550000 } } },
			WayPoint { Posn { Abs { X 42193040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 42473040, Y -10, Z 15830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42518040, Y -10, Z 15865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 42493040, Y -10, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 0, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42493040, Y 0, Z 16050000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_ALLIED, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7A0D: line patrol.
BattleField {
	FileName c7a0d.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43243040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43343040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43843040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42943040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43243040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 44143040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 44143040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42643040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A0E: escort.
BattleField {
	FileName c7a0e.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42643040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42843040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42443040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42643040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 42543040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 42843040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42443040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42643040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43143040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 42843040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43443040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_SE5A, PT_SPAD}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A0F: balloon attack.
BattleField {
	FileName c7a0f.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43693040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43893040, Y 91440, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43993040, Y FEET_1000, Z 15850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 43793040, Y 91440, Z 16550000 } } },
			WayPoint { Posn { Abs { X 43693040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 43993040, Y FEET_1000, Z 15850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 44008040, Y -10, Z 15860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 43973040, Y -10, Z 15845000 } } }
	},
	Event careerclock
},
// 0x7A10: interception.
BattleField {
	FileName c7a10.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43093040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43193040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43693040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42793040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43093040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 43793040, Y 243840, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43493040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 43793040, Y 243840, Z 15450000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7A11: escort.
BattleField {
	FileName c7a11.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42493040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42293040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42493040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 42393040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42293040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42493040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DFW, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42993040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43293040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A12: ground attack.
BattleField {
	FileName c7a12.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43543040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43743040, Y 91440, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43843040, Y FEET_1000, Z 15850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 43643040, Y 91440, Z 16550000 } } },
			WayPoint { Posn { Abs { X 43543040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 43823040, Y -10, Z 15830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 43868040, Y -10, Z 15865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 43843040, Y -10, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 43843040, Y 0, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43843040, Y 0, Z 16050000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_ALLIED, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7A13: line patrol.
BattleField {
	FileName c7a13.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42943040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43043040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43543040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42643040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 42943040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 43843040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43843040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42343040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_SPAD, PT_NIEUPORT17}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A14: escort.
BattleField {
	FileName c7a14.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42343040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42343040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42143040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42343040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 42243040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 42143040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42343040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42843040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43143040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_NIEUPORT17, PT_CAMEL}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A15: balloon attack.
BattleField {
	FileName c7a15.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43393040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43593040, Y 91440, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43693040, Y FEET_1000, Z 15850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 43493040, Y 91440, Z 16550000 } } },
			WayPoint { Posn { Abs { X 43393040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 43693040, Y FEET_1000, Z 15850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 43708040, Y -10, Z 15860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 43673040, Y -10, Z 15845000 } } }
	},
	Event careerclock
},
// 0x7A16: interception.
BattleField {
	FileName c7a16.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career7afield, ItemGroup career7amarks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42793040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42893040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43393040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42493040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 42793040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7ahome }
	},
	AirGroup {
		Posn { Abs { X 43493040, Y 243840, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43193040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 43493040, Y 243840, Z 15450000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// The third career flies from the sector's home aerodrome.
ItemGroup career7bfield = {
	SimpleItem career7bhome = { Shape SHAPE_HANGAR, Posn { Abs { X 24466600, Y -10, Z 27054500 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 24470600, Y -10, Z 27060500 } } }
},
// 0x7A17: a patrol of the sector.
BattleField {
	FileName c7a17.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A18: a patrol of the sector.
BattleField {
	FileName c7a18.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_PFALZDIII, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A19: a patrol of the sector.
BattleField {
	FileName c7a19.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A1A: a patrol of the sector.
BattleField {
	FileName c7a1a.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DVII, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A1B: a patrol of the sector.
BattleField {
	FileName c7a1b.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A1C: a patrol of the sector.
BattleField {
	FileName c7a1c.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_PFALZDIII, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A1D: a patrol of the sector.
BattleField {
	FileName c7a1d.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A1E: a patrol of the sector.
BattleField {
	FileName c7a1e.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DVII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A1F: a patrol of the sector.
BattleField {
	FileName c7a1f.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A20: a patrol of the sector.
BattleField {
	FileName c7a20.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_PFALZDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A21: a patrol of the sector.
BattleField {
	FileName c7a21.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A22: a patrol of the sector.
BattleField {
	FileName c7a22.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DVII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A23: a patrol of the sector.
BattleField {
	FileName c7a23.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A24: a patrol of the sector.
BattleField {
	FileName c7a24.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_PFALZDIII, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A25: a patrol of the sector.
BattleField {
	FileName c7a25.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7A26: a patrol of the sector.
BattleField {
	FileName c7a26.bf,
	Title {Sector patrol},
	Comment {Fly the patrol the map sets, over the targets of the war in the sector.},
	ItemGroup career7bfield,
	AirGroup {
		Posn { Abs { X 24476600, Y 60960, Z 27064500 } },
		Route {
			WayPoint { Posn { Abs { X 24776600, Y FEET_5000, Z 27364500 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 25076600, Y FEET_5000, Z 27564500 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 24476600, Y FEET_1000, Z 27064500 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career7bhome }
	},
	AirGroup {
		Posn { Abs { X 25276600, Y FEET_5000, Z 27764500 } },
		Route {
			WayPoint { Posn { Abs { X 24976600, Y FEET_5000, Z 27564500 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 25376600, Y FEET_5000, Z 27764500 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DVII, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
BattleField { FileName f7a039.bf },  BattleField { FileName f7a040.bf },  BattleField { FileName f7a041.bf },
BattleField { FileName f7a042.bf },  BattleField { FileName f7a043.bf },  BattleField { FileName f7a044.bf },
BattleField { FileName f7a045.bf },  BattleField { FileName f7a046.bf },  BattleField { FileName f7a047.bf },
BattleField { FileName f7a048.bf },  BattleField { FileName f7a049.bf },  BattleField { FileName f7a050.bf }
