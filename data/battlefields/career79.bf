// The careers' missions of level 0x79 (the first career): each file one mission of the mission
// tables (src/general/missiondata.inc), made from five kinds by the table's
// formation column: line patrols and interceptions, escorts of two-seaters,
// balloon and ground attacks. The player's flights are the group without a
// wing size (their pilots from the squadron, their type the player's
// aircraft); the enemy grows in number and skill through the career. Every
// mission ends half an hour after its start.
// The first career: the Allied side, placeholders before 0x7932.
Level 121,
// The home aerodrome of these missions; the named hangar is the flights' home.
ItemGroup career79field = {
	SimpleItem career79home = { UIDBand HomeBand, Shape SHAPE_HANGAR, Posn { Abs { X 42143040, Y -10, Z 15550000 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 42148040, Y -10, Z 15550000 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42146040, Y -10, Z 15556000 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 42152040, Y -10, Z 15559000 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 42133040, Y -10, Z 15542000 } } }
},
// What the route map shows of the sector round the home aerodrome, one item
// of each of its categories (the identifier bands of src/H/uidbands.h): the
// enemy's aerodrome and what lies behind his lines to the north, our own
// railhead, depots, dump, headquarters and armour to the south. The
// missions also carry the region's villages (sector.bf) for their names.
ItemGroup career79marks = {
	SimpleItem { UIDBand BandAtC40, Shape SHAPE_AERODROME, Posn { Abs { X 42443040, Y -10, Z 17000000 } } },
	SimpleItem { UIDBand RandomTargetBand, Shape SHAPE_DEPOT, Posn { Abs { X 41743040, Y -10, Z 16850000 } } },
	SimpleItem { UIDBand RaidTargetBand, Shape SHAPE_DEPOT, Posn { Abs { X 43043040, Y -10, Z 17100000 } } },
	SimpleItem { UIDBand MapSpecialBand, Shape SHAPE_LORRY, Posn { Abs { X 41843040, Y -10, Z 16600000 } } },
	SimpleItem { UIDBand BandAtF00, Shape SHAPE_LORRY, Posn { Abs { X 42243040, Y -10, Z 16300000 } } },
	SimpleItem { UIDBand BandAtC80, Shape SHAPE_DEPOT, Posn { Abs { X 41643040, Y -10, Z 15000000 } } },
	SimpleItem { UIDBand BandAtD00, Shape SHAPE_DEPOT, Posn { Abs { X 42743040, Y -10, Z 15400000 } } },
	SimpleItem { UIDBand BandAtD80, Shape SHAPE_BRIDGE, Posn { Abs { X 41043040, Y -10, Z 15800000 } } },
	SimpleItem { UIDBand BandAtD40, Shape SHAPE_DEPOT, Posn { Abs { X 40843040, Y -10, Z 15300000 } } },
	SimpleItem { UIDBand BandAtDC0, Shape SHAPE_TENT, Posn { Abs { X 42043040, Y -10, Z 15200000 } } }
},
BattleField { FileName f79001.bf },  BattleField { FileName f79002.bf },  BattleField { FileName f79003.bf },
BattleField { FileName f79004.bf },  BattleField { FileName f79005.bf },  BattleField { FileName f79006.bf },
BattleField { FileName f79007.bf },  BattleField { FileName f79008.bf },  BattleField { FileName f79009.bf },
BattleField { FileName f79010.bf },  BattleField { FileName f79011.bf },  BattleField { FileName f79012.bf },
BattleField { FileName f79013.bf },  BattleField { FileName f79014.bf },  BattleField { FileName f79015.bf },
BattleField { FileName f79016.bf },  BattleField { FileName f79017.bf },  BattleField { FileName f79018.bf },
BattleField { FileName f79019.bf },  BattleField { FileName f79020.bf },  BattleField { FileName f79021.bf },
BattleField { FileName f79022.bf },  BattleField { FileName f79023.bf },  BattleField { FileName f79024.bf },
BattleField { FileName f79025.bf },  BattleField { FileName f79026.bf },  BattleField { FileName f79027.bf },
BattleField { FileName f79028.bf },  BattleField { FileName f79029.bf },  BattleField { FileName f79030.bf },
BattleField { FileName f79031.bf },  BattleField { FileName f79032.bf },  BattleField { FileName f79033.bf },
BattleField { FileName f79034.bf },  BattleField { FileName f79035.bf },  BattleField { FileName f79036.bf },
BattleField { FileName f79037.bf },  BattleField { FileName f79038.bf },  BattleField { FileName f79039.bf },
BattleField { FileName f79040.bf },  BattleField { FileName f79041.bf },  BattleField { FileName f79042.bf },
BattleField { FileName f79043.bf },  BattleField { FileName f79044.bf },  BattleField { FileName f79045.bf },
BattleField { FileName f79046.bf },  BattleField { FileName f79047.bf },  BattleField { FileName f79048.bf },
BattleField { FileName f79049.bf },
// 0x7932: line patrol.
BattleField {
	FileName c7932.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41393040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41493040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41993040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41093040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41393040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42293040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42293040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 40793040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7933: interception.
BattleField {
	FileName c7933.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42443040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42543040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43043040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42143040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 43143040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42843040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43143040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7934: escort.
BattleField {
	FileName c7934.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41843040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41843040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42043040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41643040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41743040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42043040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41643040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42343040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42043040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7935: ground attack.
BattleField {
	FileName c7935.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42893040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 43093040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43193040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42993040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 43173040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 43218040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 43193040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43193040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 43193040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7936: line patrol.
BattleField {
	FileName c7936.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42293040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42393040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42893040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41993040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 43193040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 43193040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41693040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7937: escort.
BattleField {
	FileName c7937.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41693040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41693040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41893040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41493040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41593040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 41893040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41493040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42193040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 41893040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_PFALZDIII, PT_DR1}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7938: balloon attack.
BattleField {
	FileName c7938.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42743040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42943040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43043040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42843040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 43043040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 43058040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 43023040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 43043040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 43043040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43043040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7939: interception.
BattleField {
	FileName c7939.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42143040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42243040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42743040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41843040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42143040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42843040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42843040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x793A: escort.
BattleField {
	FileName c793a.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41543040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41543040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41743040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41343040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41543040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41443040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 41743040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41343040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41543040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42043040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 41743040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42343040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x793B: ground attack.
BattleField {
	FileName c793b.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42593040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42793040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42693040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42873040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42918040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 42893040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42893040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42893040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x793C: line patrol.
BattleField {
	FileName c793c.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41993040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42093040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42593040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41693040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41993040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42893040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42893040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41393040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x793D: escort.
BattleField {
	FileName c793d.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41393040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41393040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41593040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41193040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41393040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41293040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 41593040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41193040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41393040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 41893040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 41593040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42193040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DVII, PT_ALBATROSDIII}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x793E: balloon attack.
BattleField {
	FileName c793e.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42443040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42643040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42543040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 42743040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42758040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42723040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 42743040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 42743040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42743040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x793F: interception.
BattleField {
	FileName c793f.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41843040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41543040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42543040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42243040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7940: escort.
BattleField {
	FileName c7940.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42893040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42893040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42793040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43393040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43693040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill SKILL_NOVICE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7941: ground attack.
BattleField {
	FileName c7941.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42293040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42393040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42573040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42618040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 42593040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42593040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42593040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7942: line patrol.
BattleField {
	FileName c7942.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41693040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41793040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42293040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41393040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42593040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42593040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41093040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7943: escort.
BattleField {
	FileName c7943.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42743040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42743040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42943040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42643040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42943040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43243040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42943040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43543040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_PFALZDIII, PT_DR1}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7944: balloon attack.
BattleField {
	FileName c7944.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42143040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42343040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42243040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42143040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 42443040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42458040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42423040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 42443040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42443040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7945: interception.
BattleField {
	FileName c7945.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41543040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41643040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42143040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41243040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41543040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42243040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42243040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7946: escort.
BattleField {
	FileName c7946.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42593040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42593040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42793040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42393040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42493040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42793040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42393040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43093040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42793040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43393040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7947: ground attack.
BattleField {
	FileName c7947.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41993040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42193040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42093040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 41993040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42273040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42318040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 42293040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42293040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42293040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7948: line patrol.
BattleField {
	FileName c7948.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41393040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41493040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41993040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41093040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41393040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42293040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42293040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 40793040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7949: escort.
BattleField {
	FileName c7949.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42443040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42243040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42343040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42243040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42943040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43243040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DVII, PT_ALBATROSDIII}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x794A: balloon attack.
BattleField {
	FileName c794a.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41843040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42043040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42143040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 41943040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 42143040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42158040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42123040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 42143040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 42143040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42143040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x794B: interception.
BattleField {
	FileName c794b.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42893040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42993040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43493040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42593040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 43593040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 43293040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43593040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x794C: escort.
BattleField {
	FileName c794c.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42293040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42293040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42093040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42193040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42093040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42793040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x794D: ground attack.
BattleField {
	FileName c794d.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41693040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41893040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41993040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 41793040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 41973040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42018040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 41993040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 41993040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41993040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x794E: line patrol.
BattleField {
	FileName c794e.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42743040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42843040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43343040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 43643040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 43643040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42143040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x794F: escort.
BattleField {
	FileName c794f.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42143040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42143040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42343040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41943040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42143040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42043040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42343040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41943040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42143040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42643040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42343040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42943040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_PFALZDIII, PT_DR1}, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7950: balloon attack.
BattleField {
	FileName c7950.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41543040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41743040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 41643040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 41543040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 41843040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 41858040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 41823040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 41843040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 41843040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41843040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7951: interception.
BattleField {
	FileName c7951.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42593040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42693040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43193040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42293040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 43293040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42993040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 43293040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7952: escort.
BattleField {
	FileName c7952.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41993040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41993040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42193040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41793040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41993040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41893040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42193040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41793040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41993040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42493040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42193040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42793040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7953: ground attack.
BattleField {
	FileName c7953.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41393040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41593040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 41493040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 41393040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 41673040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 41718040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 41693040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 41693040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41693040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7954: line patrol.
BattleField {
	FileName c7954.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42443040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42543040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43043040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42143040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 43343040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 43343040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41843040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7955: escort.
BattleField {
	FileName c7955.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41843040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41843040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42043040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41643040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41743040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42043040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41643040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42343040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42043040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 4, NumInForm 4,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DVII, PT_ALBATROSDIII}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7956: balloon attack.
BattleField {
	FileName c7956.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42893040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 43093040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43193040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42993040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 43193040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 43208040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 43173040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 43193040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 43193040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43193040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7957: interception.
BattleField {
	FileName c7957.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42293040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42393040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42893040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41993040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42993040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42993040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7958: escort.
BattleField {
	FileName c7958.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41693040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41693040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41893040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41493040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41593040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 41893040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41493040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42193040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 41893040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 5, NumInForm 5,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7959: ground attack.
BattleField {
	FileName c7959.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42743040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42943040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43043040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42843040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 43023040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 43068040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 43043040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 43043040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 43043040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x795A: line patrol.
BattleField {
	FileName c795a.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42143040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42243040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42743040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41843040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42143040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 43043040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 43043040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41543040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 5, NumInForm 5,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x795B: escort.
BattleField {
	FileName c795b.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41543040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41543040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41743040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41343040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41543040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41443040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 41743040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41343040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41543040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42043040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 41743040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42343040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 5, NumInForm 5,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_PFALZDIII, PT_DR1}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x795C: balloon attack.
BattleField {
	FileName c795c.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42593040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42793040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42693040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 42893040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42908040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42873040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 42893040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 42893040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42893040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x795D: interception.
BattleField {
	FileName c795d.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41993040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42093040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42593040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41693040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41993040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42693040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42393040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x795E: escort.
BattleField {
	FileName c795e.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41393040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41393040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41593040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41193040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41393040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 41293040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 41593040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 41193040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 41393040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 41893040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 41593040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42193040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 5, NumInForm 5,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x795F: ground attack.
BattleField {
	FileName c795f.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42443040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42643040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42543040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42723040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42768040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 42743040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42743040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42743040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7960: line patrol.
BattleField {
	FileName c7960.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41843040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41543040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42743040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42743040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41243040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 5, NumInForm 5,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7961: escort.
BattleField {
	FileName c7961.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42893040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42893040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42793040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42693040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43393040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43693040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 5, NumInForm 5,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DVII, PT_ALBATROSDIII}, Skill {Random 4, 6, 8}, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7962: balloon attack.
BattleField {
	FileName c7962.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42293040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42393040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 42593040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42608040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42573040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 42593040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 42593040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42593040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7963: interception.
BattleField {
	FileName c7963.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41693040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41793040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42293040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41393040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42393040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42093040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42393040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x7964: escort.
BattleField {
	FileName c7964.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42743040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42743040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42943040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42643040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42943040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42543040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43243040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42943040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43543040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 6, NumInForm 6,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7965: ground attack.
BattleField {
	FileName c7965.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42143040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42343040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42243040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 42143040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42423040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42468040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 42443040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42443040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x7966: line patrol.
BattleField {
	FileName c7966.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41543040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41643040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42143040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41243040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41543040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42443040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 40943040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 6, NumInForm 6,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7967: escort.
BattleField {
	FileName c7967.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42593040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42593040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42793040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42393040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42493040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42793040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42393040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 43093040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42793040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43393040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 6, NumInForm 6,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_PFALZDIII, PT_DR1}, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7968: balloon attack.
BattleField {
	FileName c7968.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41993040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42193040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42093040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 41993040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 42293040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42308040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42273040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 42293040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 42293040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42293040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_DR1, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x7969: interception.
BattleField {
	FileName c7969.bf,
	Title {Interception},
	Comment {Enemy two-seaters are crossing to our side: catch them before they get home.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41393040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41493040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41993040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41093040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 41393040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42093040, Y 243840, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 41793040, Y 243840, Z 15850000 } } },
			WayPoint { Posn { Abs { X 42093040, Y 243840, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_RUMPLER, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	Event careerclock
},
// 0x796A: escort.
BattleField {
	FileName c796a.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42443040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42243040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42343040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42243040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_RE8, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42943040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42643040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43243040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 6, NumInForm 6,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x796B: ground attack.
BattleField {
	FileName c796b.bf,
	Title {Ground attack},
	Comment {Strafe the column on the road behind the enemy lines.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41843040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42043040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42143040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 41943040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42123040, Y -10, Z 16830000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42168040, Y -10, Z 16865000 } } }
	},
	GroundGroup {
		Posn { Abs { X 42143040, Y -10, Z 17050000 } },
		Route {
			WayPoint { Posn { Abs { X 42143040, Y 0, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42143040, Y 0, Z 16650000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 4,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	Event careerclock
},
// 0x796C: line patrol.
BattleField {
	FileName c796c.bf,
	Title {Line patrol},
	Comment {Patrol the lines and drive off the enemy scouts that cross them.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42893040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42993040, Y FEET_5000, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 43493040, Y FEET_5000, Z 16300000 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42593040, Y FEET_5000, Z 16300000 } } },
			WayPoint { Posn { Abs { X 42893040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 43793040, Y FEET_5000, Z 16850000 } },
		Route {
			WayPoint { Posn { Abs { X 43793040, Y FEET_5000, Z 16250000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42293040, Y FEET_5000, Z 16350000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 6, NumInForm 6,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DR1, PT_DVII}, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x796D: escort.
BattleField {
	FileName c796d.bf,
	Title {Escort},
	Comment {Take our two-seaters over the lines and bring them back.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 42293040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 42293040, Y 243840, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42093040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_ESCORT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	AirGroup {
		Posn { Abs { X 42193040, Y 243840, Z 16150000 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 17150000 } } },
			WayPoint { Posn { Abs { X 42093040, Y 243840, Z 16850000 } } },
			WayPoint { Posn { Abs { X 42293040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE }
	},
	AirGroup {
		Posn { Abs { X 42793040, Y 243840, Z 17350000 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 243840, Z 17150000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 43093040, Y 243840, Z 17150000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 6, NumInForm 6,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type {List PT_DVII, PT_ALBATROSDIII}, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
},
// 0x796E: balloon attack.
BattleField {
	FileName c796e.bf,
	Title {Balloon attack},
	Comment {Bring down the observation balloon behind the enemy lines; its guns are ready.},
	ItemGroup career79field, ItemGroup career79marks, ItemGroup landplaces,
	AirGroup {
		Posn { Abs { X 41693040, Y 60960, Z 15650000 } },
		Route {
			WayPoint { Posn { Abs { X 41893040, Y 91440, Z 16150000 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41993040, Y FEET_1000, Z 16850000 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 41793040, Y 91440, Z 16150000 } } },
			WayPoint { Posn { Abs { X 41693040, Y FEET_1000, Z 15550000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home career79home }
	},
	ItemGroup {
		SimpleItem { Shape SHAPE_BALLOON, Posn { Abs { X 41993040, Y FEET_1000, Z 16850000 } } },
		SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42008040, Y -10, Z 16860000 } } },
		SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 41973040, Y -10, Z 16845000 } } }
	},
	AirGroup {
		Posn { Abs { X 41993040, Y 91440, Z 17250000 } },
		Route {
			WayPoint { Posn { Abs { X 41993040, Y 91440, Z 16850000 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41993040, Y 91440, Z 17250000 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_ACE, Character CHAR_AGGRESSIVE, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event careerclock
}
