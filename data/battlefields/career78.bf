// The careers' missions of level 0x78 (the fourth career): each file one mission of the mission
// tables (src/general/missiondata.inc), made from five kinds by the table's
// formation column: line patrols and interceptions, escorts of two-seaters,
// balloon and ground attacks. The player's flights are the group without a
// wing size (their pilots from the squadron, their type the player's
// aircraft); the enemy grows in number and skill through the career. Every
// mission ends half an hour after its start.
// The fourth career flies for the Central powers, from its own field north of the lines.
Level 120,
// The home aerodrome of these missions; the named hangar is the flights' home.
ItemGroup career78field = {
	SimpleItem career78home = { UIDBand BandAtC40, Shape SHAPE_HANGAR, Posn { Abs { X 43243040, Y -10, Z 17150000 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 43248040, Y -10, Z 17150000 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 43246040, Y -10, Z 17156000 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 43252040, Y -10, Z 17159000 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 43233040, Y -10, Z 17142000 } } }
},
// What the route map shows of the sector round the home aerodrome, one item
// of each of its categories (the identifier bands of src/H/uidbands.h): the
// enemy's aerodrome and what lies behind his lines to the south, our own
// railhead, depots, dump, headquarters and armour to the north. The
// missions also carry the region's villages (sector.bf) for their names.
ItemGroup career78marks = {
	SimpleItem { UIDBand HomeBand, Shape SHAPE_AERODROME, Posn { Abs { X 42443040, Y -10, Z 15600000 } } },
	SimpleItem { UIDBand RandomTargetBand, Shape SHAPE_DEPOT, Posn { Abs { X 41743040, Y -10, Z 15850000 } } },
	SimpleItem { UIDBand RaidTargetBand, Shape SHAPE_DEPOT, Posn { Abs { X 43043040, Y -10, Z 15500000 } } },
	SimpleItem { UIDBand MapSpecialBand, Shape SHAPE_LORRY, Posn { Abs { X 41843040, Y -10, Z 16100000 } } },
	SimpleItem { UIDBand BandAtF00, Shape SHAPE_LORRY, Posn { Abs { X 42243040, Y -10, Z 16700000 } } },
	SimpleItem { UIDBand BandAtC80, Shape SHAPE_DEPOT, Posn { Abs { X 41643040, Y -10, Z 17400000 } } },
	SimpleItem { UIDBand BandAtD00, Shape SHAPE_DEPOT, Posn { Abs { X 42743040, Y -10, Z 17300000 } } },
	SimpleItem { UIDBand BandAtD80, Shape SHAPE_BRIDGE, Posn { Abs { X 41043040, Y -10, Z 16900000 } } },
	SimpleItem { UIDBand BandAtD40, Shape SHAPE_DEPOT, Posn { Abs { X 40843040, Y -10, Z 17500000 } } },
	SimpleItem { UIDBand BandAtDC0, Shape SHAPE_TENT, Posn { Abs { X 42043040, Y -10, Z 17600000 } } }
},
// 0x7801: line patrol.
BattleField {
	FileName c7801.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42493040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42593040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43093040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42193040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 42493040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 43393040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43393040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41893040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7802: escort.
BattleField {
	FileName c7802.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43543040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43543040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43743040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 43343040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43543040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 43443040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 43743040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 43343040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43543040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 44043040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 43743040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 44343040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_SE5A, PT_SPAD}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7803: line patrol.
BattleField {
	FileName c7803.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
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
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 43843040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43843040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42343040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_SPAD, PT_NIEUPORT17}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7804: escort.
BattleField {
	FileName c7804.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43993040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43993040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 44193040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 43793040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43993040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 43893040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 44193040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 43793040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43993040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 44493040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 44193040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 44793040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_NIEUPORT17, PT_CAMEL}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7805: line patrol.
BattleField {
	FileName c7805.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43393040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43493040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43993040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 43093040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43393040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 44293040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 44293040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42793040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7806: escort.
BattleField {
	FileName c7806.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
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
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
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
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43293040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 42993040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43593040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_SE5A, PT_SPAD}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7807: line patrol.
BattleField {
	FileName c7807.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43843040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43943040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 44443040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 43543040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43843040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 44743040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 44743040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43243040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_SPAD, PT_NIEUPORT17}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7808: escort.
BattleField {
	FileName c7808.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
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
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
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
		AirItem { Side NAT_ALLIED, Type {List PT_NIEUPORT17, PT_CAMEL}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7809: line patrol.
BattleField {
	FileName c7809.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42643040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42743040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43243040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42343040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 42643040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 43543040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43543040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42043040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x780A: escort.
BattleField {
	FileName c780a.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43693040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43693040, Y 243840, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43893040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 43493040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43693040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 43593040, Y 243840, Z 16550000 } },
		Route {
			WayPoint { Posn { Abs { X 43893040, Y 243840, Z 15550000 } } },
			WayPoint { Posn { Abs { X 43493040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43693040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 44193040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 43893040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 44493040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_SE5A, PT_SPAD}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x780B: line patrol.
BattleField {
	FileName c780b.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43093040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43193040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43693040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42793040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43093040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 43993040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 43993040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42493040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_SPAD, PT_NIEUPORT17}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x780C: escort.
BattleField {
	FileName c780c.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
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
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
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
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42993040, Y 243840, Z 15350000 } },
		Route {
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 15550000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43293040, Y 243840, Z 15550000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_NIEUPORT17, PT_CAMEL}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x780D: line patrol.
BattleField {
	FileName c780d.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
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
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 44443040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 44443040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42943040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x780E: escort.
BattleField {
	FileName c780e.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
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
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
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
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Type {List PT_SE5A, PT_SPAD}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x780F: line patrol.
BattleField {
	FileName c780f.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career78field, ItemGroup career78marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 43993040, Y 60960, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 44093040, Y FEET_5000, Z 16550000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 44593040, Y FEET_5000, Z 16400000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 43693040, Y FEET_5000, Z 16400000 } } },
			WayPoint { Posn { Abs { X 43993040, Y FEET_1000, Z 17150000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career78home }
	},
	AirGroup {
		Posn { Abs { X 44893040, Y FEET_5000, Z 15850000 } },
		Route {
			WayPoint { Posn { Abs { X 44893040, Y FEET_5000, Z 16450000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43393040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_SPAD, PT_NIEUPORT17}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
}
