// Quick flights 0x7A39 to 0x7A48 (war.bf holds 0x7A34 to 0x7A38 before
// them): 0x7A39 to 0x7A40 are the eight quick missions of the second group
// of aircraft, flown from the small field east of home, and 0x7A41 to 0x7A48
// the same eight of the first group, flown from the home aerodrome. Each
// group's files run First Flight, Follow the Leader, Turkey Shoot, Ground
// Attack, One on One, Squadron Encounter, Stalking Prey, First Patrol.
// The player's flight is the group without a wing size: the mission's own
// flights, their pilots from the squadron and their type the player's
// aircraft. First Flight and First Patrol start it on the ground (a height of
// 10 cm above it), the others in the air. A second group's mission lies 5 km
// east of the first group's; the lines run some 8 km north of home.
Level 122,
// The missions end by the clock: First Flight after twenty minutes, the
// others after half an hour.
Event quickclock20 = { Start { Mins 20 }, Setval { MissionEndState, END_TIMEUP }, Comment {Time up} },
Event quickclock30 = { Start { Mins 30 }, Setval { MissionEndState, END_TIMEUP }, Comment {Time up} },
// The aerodrome of the second group: the named hangar is the flights' home,
// the windsock half way along the landing ground the home of a flight that
// starts on the field; its light anti-aircraft gun is our own side's.
ItemGroup quickfield2 = {
	SimpleItem quickhome2 = { Shape SHAPE_HANGAR, Posn { Abs { X 42423040, Y -10, Z 15548640 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 42428040, Y -10, Z 15548640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42427040, Y -10, Z 15554640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42431040, Y -10, Z 15554640 } } },
	SimpleItem quickstrip2 = { Shape SHAPE_WINDSOCK, Posn { Abs { X 42518040, Y -10, Z 15523640 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 42413040, Y -10, Z 15538640 } } },
	SimpleItem { Shape SHAPE_TREE, Posn { Abs { X 42403040, Y -10, Z 15552640 } } }
},
// First Flight: alone on the aerodrome; a circuit round the field at a
// thousand feet, then down again.
BattleField {
	FileName qf7a39.bf,
	Title {Round the field},
	Comment {The first time up: a circuit of the aerodrome, with nobody about.},
	ItemGroup quickfield2,
	AirGroup {
		Posn { Abs { X 42408040, Y -10, Z 15508640 } },
		Route {
			WayPoint { Posn { Abs { X 42543040, Y FEET_1000, Z 15648640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42343040, Y FEET_1000, Z 15648640 } } },
			WayPoint { Posn { Abs { X 42343040, Y FEET_1000, Z 15408640 } } },
			WayPoint { Posn { Abs { X 42543040, Y FEET_1000, Z 15408640 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickstrip2, Attitude { Heading ANGLE_90 } }
	},
	Event quickclock20
},
// Follow the Leader: a pair on patrol, the player as the leader's wingman
// (the mission puts the player's pilot in the flight's second place); an
// enemy pair patrols the lines ahead.
BattleField {
	FileName qf7a3a.bf,
	Title {On the leader's wing},
	Comment {A patrol as wingman; an enemy pair waits over the lines.},
	ItemGroup quickfield2,
	AirGroup {
		Posn { Abs { X 42443040, Y FEET_5000, Z 15928640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16428640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42843040, Y FEET_5000, Z 16628640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42143040, Y FEET_5000, Z 16528640 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome2 }
	},
	AirGroup {
		Posn { Abs { X 42743040, Y FEET_5000, Z 16928640 } },
		Route {
			WayPoint { Posn { Abs { X 42743040, Y FEET_5000, Z 16728640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42143040, Y FEET_5000, Z 16728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROS, PT_DR1}, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event quickclock30
},
// Turkey Shoot: three enemy two-seaters on their way home from a
// photographing flight over our side. They keep to their route and are
// cautious, so they leave the fighting to their rear gunners.
BattleField {
	FileName qf7a3b.bf,
	Title {Two-seaters going home},
	Comment {Catch the enemy two-seaters before they cross the lines.},
	ItemGroup quickfield2,
	AirGroup {
		Posn { Abs { X 42393040, Y FEET_5000, Z 15828640 } },
		Route {
			WayPoint { Posn { Abs { X 42193040, Y FEET_5000, Z 16178640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42193040, Y FEET_5000, Z 16628640 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome2 }
	},
	AirGroup {
		Posn { Abs { X 41943040, Y 170000, Z 16128640 } },
		Route {
			WayPoint { Posn { Abs { X 42243040, Y 170000, Z 16628640 } } },
			WayPoint { Posn { Abs { X 43443040, Y 170000, Z 17428640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DFW, PT_RUMPLER, PT_LVG}, Shape SHAPE_TWOSEATER_2, Skill SKILL_NOVICE, Morale 60, Character CHAR_CAUTIOUS, MoveCode MOVE_WAYPOINT, Vel 400 }
	},
	Event quickclock30
},
// Ground Attack: a column of five vehicles (the others follow the first)
// drives down the road to the front behind the enemy's lines; a battery of
// the enemy's anti-aircraft guns (two light guns and a machine gun) stands
// beside the road, and the player's route goes down to strafe the column.
// The player's flight carries four bombs an aircraft (80 N each) on its
// rack, for B to drop on the column.
ItemGroup quickflak2 = {
	SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42723040, Y -10, Z 16858640 } } },
	SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42768040, Y -10, Z 16863640 } } },
	SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42743040, Y -10, Z 16898640 } } }
},
BattleField {
	FileName qf7a3c.bf,
	Title {The supply column},
	Comment {Strafe and bomb the lorries on the road; the flak guards it.},
	ItemGroup quickfield2,
	ItemGroup quickflak2,
	GroundGroup {
		Posn { Abs { X 42743040, Y -10, Z 17078640 } },
		Route {
			WayPoint { Posn { Abs { X 42743040, Y 0, Z 16878640 } } },
			WayPoint { Posn { Abs { X 42743040, Y 0, Z 16678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 5,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	AirGroup {
		Posn { Abs { X 42443040, Y 60960, Z 15928640 } },
		Route {
			WayPoint { Posn { Abs { X 42593040, Y FEET_1000, Z 16578640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42743040, Y FEET_1000, Z 16928640 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42543040, Y FEET_1000, Z 16328640 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome2, Bombs 4 }
	},
	Event quickclock30
},
// One on One: the player alone, one enemy scout 3 km ahead at the same
// height, coming straight for the player.
BattleField {
	FileName qf7a3d.bf,
	Title {Single combat},
	Comment {One enemy scout, alone, at the player's height.},
	ItemGroup quickfield2,
	AirGroup {
		Posn { Abs { X 42443040, Y FEET_5000, Z 16228640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16628640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem singleplayer2 = { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome2 }
	},
	AirGroup {
		Posn { Abs { X 42443040, Y FEET_5000, Z 16528640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16228640 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16628640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 1, NumInForm 1,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, Target singleplayer2, MoveCode MOVE_ENGAGEONSIGHT, Attitude { Heading ANGLE_180 } }
	},
	Event quickclock30
},
// Squadron Encounter: the player's flight and a flight of four of the
// squadron meet three enemy flights of three under one group leader, all
// set to engage on sight.
BattleField {
	FileName qf7a3e.bf,
	Title {Squadron against squadron},
	Comment {Our two flights meet an enemy squadron of three flights.},
	ItemGroup quickfield2,
	AirGroup {
		Posn { Abs { X 42443040, Y FEET_5000, Z 16128640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16528640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42743040, Y FEET_5000, Z 16678640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome2 }
	},
	AirGroup {
		Posn { Abs { X 42483040, Y 160000, Z 16098640 } },
		Route {
			WayPoint { Posn { Abs { X 42483040, Y 160000, Z 16528640 } } },
			WayPoint { Posn { Abs { X 42783040, Y 160000, Z 16678640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_STACKEDV, NumInWing 4, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_SE5A, PT_CAMEL}, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT, Home quickhome2 }
	},
	AirGroup {
		Posn { Abs { X 42543040, Y 170000, Z 16928640 } },
		Route {
			WayPoint { Posn { Abs { X 42543040, Y 170000, Z 16328640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42543040, Y 170000, Z 16928640 } }, Action WP_LOOP }
		},
		Formation FORM_STACKEDV, NumInWing 3, NumInForm 9,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_DR1, PT_PFALZDIII}, Skill {Random 4, 6}, Character {Select CHAR_STEADY, CHAR_AGGRESSIVE}, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event quickclock30
},
// Stalking Prey: the player's flight at 3000 m; below and ahead an enemy
// flight of three at 1500 m flies away on its route, keeping to it rather
// than looking for a fight.
BattleField {
	FileName qf7a3f.bf,
	Title {From above and behind},
	Comment {An enemy flight below has not seen us.},
	ItemGroup quickfield2,
	AirGroup {
		Posn { Abs { X 42443040, Y 300000, Z 16328640 } },
		Route {
			WayPoint { Posn { Abs { X 42473040, Y 300000, Z 16828640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome2 }
	},
	AirGroup {
		Posn { Abs { X 42493040, Y 150000, Z 16578640 } },
		Route {
			WayPoint { Posn { Abs { X 42493040, Y 150000, Z 17128640 } } },
			WayPoint { Posn { Abs { X 42143040, Y 150000, Z 17128640 } } },
			WayPoint { Posn { Abs { X 42143040, Y 150000, Z 16728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROS, PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_NOVICE, Character CHAR_STEADY, MoveCode MOVE_WAYPOINT, Attitude { Heading ANGLE_0 } }
	},
	Event quickclock30
},
// First Patrol: the flight takes off from the aerodrome, climbs to the
// lines, patrols along them and comes home; an enemy pair patrols the same
// stretch of the front.
BattleField {
	FileName qf7a40.bf,
	Title {Along the front},
	Comment {A patrol of the lines from take-off to landing.},
	ItemGroup quickfield2,
	AirGroup {
		Posn { Abs { X 42408040, Y -10, Z 15508640 } },
		Route {
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16128640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16478640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42943040, Y FEET_5000, Z 16528640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 42043040, Y FEET_5000, Z 16478640 } } },
			WayPoint { Posn { Abs { X 42443040, Y FEET_1000, Z 15528640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickstrip2, Attitude { Heading ANGLE_90 } }
	},
	AirGroup {
		Posn { Abs { X 42643040, Y FEET_5000, Z 16828640 } },
		Route {
			WayPoint { Posn { Abs { X 42843040, Y FEET_5000, Z 16728640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42043040, Y FEET_5000, Z 16728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROS, PT_DR1}, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event quickclock30
},
// The aerodrome of the first group: the named hangar is the flights' home,
// the windsock half way along the landing ground the home of a flight that
// starts on the field; its light anti-aircraft gun is our own side's.
ItemGroup quickfield1 = {
	SimpleItem quickhome1 = { Shape SHAPE_HANGAR, Posn { Abs { X 41928040, Y -10, Z 15628640 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 41933040, Y -10, Z 15628640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 41932040, Y -10, Z 15634640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 41936040, Y -10, Z 15634640 } } },
	SimpleItem quickstrip1 = { Shape SHAPE_WINDSOCK, Posn { Abs { X 41953040, Y -10, Z 15718640 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 41918040, Y -10, Z 15618640 } } },
	SimpleItem { Shape SHAPE_TREE, Posn { Abs { X 41908040, Y -10, Z 15632640 } } }
},
// First Flight: alone on the aerodrome; a circuit round the field at a
// thousand feet, then down again.
BattleField {
	FileName qf7a41.bf,
	Title {Round the field},
	Comment {The first time up: a circuit of the aerodrome, with nobody about.},
	ItemGroup quickfield1,
	AirGroup {
		Posn { Abs { X 41968040, Y -10, Z 15608640 } },
		Route {
			WayPoint { Posn { Abs { X 42043040, Y FEET_1000, Z 15798640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15798640 } } },
			WayPoint { Posn { Abs { X 41843040, Y FEET_1000, Z 15558640 } } },
			WayPoint { Posn { Abs { X 42043040, Y FEET_1000, Z 15558640 } } },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickstrip1, Attitude { Heading ANGLE_0 } }
	},
	Event quickclock20
},
// Follow the Leader: a pair on patrol, the player as the leader's wingman
// (the mission puts the player's pilot in the flight's second place); an
// enemy pair patrols the lines ahead.
BattleField {
	FileName qf7a42.bf,
	Title {On the leader's wing},
	Comment {A patrol as wingman; an enemy pair waits over the lines.},
	ItemGroup quickfield1,
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_5000, Z 15928640 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16428640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42343040, Y FEET_5000, Z 16628640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41643040, Y FEET_5000, Z 16528640 } } },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome1 }
	},
	AirGroup {
		Posn { Abs { X 42243040, Y FEET_5000, Z 16928640 } },
		Route {
			WayPoint { Posn { Abs { X 42243040, Y FEET_5000, Z 16728640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41643040, Y FEET_5000, Z 16728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROS, PT_DR1}, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event quickclock30
},
// Turkey Shoot: three enemy two-seaters on their way home from a
// photographing flight over our side. They keep to their route and are
// cautious, so they leave the fighting to their rear gunners.
BattleField {
	FileName qf7a43.bf,
	Title {Two-seaters going home},
	Comment {Catch the enemy two-seaters before they cross the lines.},
	ItemGroup quickfield1,
	AirGroup {
		Posn { Abs { X 41893040, Y FEET_5000, Z 15828640 } },
		Route {
			WayPoint { Posn { Abs { X 41693040, Y FEET_5000, Z 16178640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41693040, Y FEET_5000, Z 16628640 } } },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome1 }
	},
	AirGroup {
		Posn { Abs { X 41443040, Y 170000, Z 16128640 } },
		Route {
			WayPoint { Posn { Abs { X 41743040, Y 170000, Z 16628640 } } },
			WayPoint { Posn { Abs { X 42943040, Y 170000, Z 17428640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_DFW, PT_RUMPLER, PT_LVG}, Shape SHAPE_TWOSEATER_2, Skill SKILL_NOVICE, Morale 60, Character CHAR_CAUTIOUS, MoveCode MOVE_WAYPOINT, Vel 400 }
	},
	Event quickclock30
},
// Ground Attack: a column of five vehicles (the others follow the first)
// drives down the road to the front behind the enemy's lines; a battery of
// the enemy's anti-aircraft guns (two light guns and a machine gun) stands
// beside the road, and the player's route goes down to strafe the column.
// The player's flight carries four bombs an aircraft (80 N each) on its
// rack, for B to drop on the column.
ItemGroup quickflak1 = {
	SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42223040, Y -10, Z 16858640 } } },
	SimpleItem { Shape SHAPE_MGAA_2, Posn { Abs { X 42268040, Y -10, Z 16863640 } } },
	SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 42243040, Y -10, Z 16898640 } } }
},
BattleField {
	FileName qf7a44.bf,
	Title {The supply column},
	Comment {Strafe and bomb the lorries on the road; the flak guards it.},
	ItemGroup quickfield1,
	ItemGroup quickflak1,
	GroundGroup {
		Posn { Abs { X 42243040, Y -10, Z 17078640 } },
		Route {
			WayPoint { Posn { Abs { X 42243040, Y 0, Z 16878640 } } },
			WayPoint { Posn { Abs { X 42243040, Y 0, Z 16678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 5,
		GroundItem { Side NAT_CENTRAL, Type {List VT_LORRY, VT_LORRY, VT_STAFFCAR, VT_LORRY}, Shape {List SHAPE_LORRY, SHAPE_LORRY, SHAPE_STAFFCAR, SHAPE_LORRY}, MoveCode MOVE_CONVOY, Vel 100 }
	},
	AirGroup {
		Posn { Abs { X 41943040, Y 60960, Z 15928640 } },
		Route {
			WayPoint { Posn { Abs { X 42093040, Y FEET_1000, Z 16578640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42243040, Y FEET_1000, Z 16928640 } }, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 42043040, Y FEET_1000, Z 16328640 } } },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome1, Bombs 4 }
	},
	Event quickclock30
},
// One on One: the player alone, one enemy scout 3 km ahead at the same
// height, coming straight for the player.
BattleField {
	FileName qf7a45.bf,
	Title {Single combat},
	Comment {One enemy scout, alone, at the player's height.},
	ItemGroup quickfield1,
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_5000, Z 16228640 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16628640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem singleplayer1 = { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome1 }
	},
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_5000, Z 16528640 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16228640 } } },
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16628640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 1, NumInForm 1,
		Duty DUTY_INTERCEPT,
		AirItem { Side NAT_CENTRAL, Type PT_ALBATROSDIII, Skill SKILL_AVERAGE, Character CHAR_AGGRESSIVE, Target singleplayer1, MoveCode MOVE_ENGAGEONSIGHT, Attitude { Heading ANGLE_180 } }
	},
	Event quickclock30
},
// Squadron Encounter: the player's flight and a flight of four of the
// squadron meet three enemy flights of three under one group leader, all
// set to engage on sight.
BattleField {
	FileName qf7a46.bf,
	Title {Squadron against squadron},
	Comment {Our two flights meet an enemy squadron of three flights.},
	ItemGroup quickfield1,
	AirGroup {
		Posn { Abs { X 41943040, Y FEET_5000, Z 16128640 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16528640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42243040, Y FEET_5000, Z 16678640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome1 }
	},
	AirGroup {
		Posn { Abs { X 41983040, Y 160000, Z 16098640 } },
		Route {
			WayPoint { Posn { Abs { X 41983040, Y 160000, Z 16528640 } } },
			WayPoint { Posn { Abs { X 42283040, Y 160000, Z 16678640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_STACKEDV, NumInWing 4, NumInForm 4,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Type {List PT_SE5A, PT_CAMEL}, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT, Home quickhome1 }
	},
	AirGroup {
		Posn { Abs { X 42043040, Y 170000, Z 16928640 } },
		Route {
			WayPoint { Posn { Abs { X 42043040, Y 170000, Z 16328640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42043040, Y 170000, Z 16928640 } }, Action WP_LOOP }
		},
		Formation FORM_STACKEDV, NumInWing 3, NumInForm 9,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_DR1, PT_PFALZDIII}, Skill {Random 4, 6}, Character {Select CHAR_STEADY, CHAR_AGGRESSIVE}, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event quickclock30
},
// Stalking Prey: the player's flight at 3000 m; below and ahead an enemy
// flight of three at 1500 m flies away on its route, keeping to it rather
// than looking for a fight.
BattleField {
	FileName qf7a47.bf,
	Title {From above and behind},
	Comment {An enemy flight below has not seen us.},
	ItemGroup quickfield1,
	AirGroup {
		Posn { Abs { X 41943040, Y 300000, Z 16328640 } },
		Route {
			WayPoint { Posn { Abs { X 41973040, Y 300000, Z 16828640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickhome1 }
	},
	AirGroup {
		Posn { Abs { X 41993040, Y 150000, Z 16578640 } },
		Route {
			WayPoint { Posn { Abs { X 41993040, Y 150000, Z 17128640 } } },
			WayPoint { Posn { Abs { X 41643040, Y 150000, Z 17128640 } } },
			WayPoint { Posn { Abs { X 41643040, Y 150000, Z 16728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 3, NumInForm 3,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROS, PT_ALBATROSDIII, PT_PFALZDIII}, Skill SKILL_NOVICE, Character CHAR_STEADY, MoveCode MOVE_WAYPOINT, Attitude { Heading ANGLE_0 } }
	},
	Event quickclock30
},
// First Patrol: the flight takes off from the aerodrome, climbs to the
// lines, patrols along them and comes home; an enemy pair patrols the same
// stretch of the front.
BattleField {
	FileName qf7a48.bf,
	Title {Along the front},
	Comment {A patrol of the lines from take-off to landing.},
	ItemGroup quickfield1,
	AirGroup {
		Posn { Abs { X 41968040, Y -10, Z 15608640 } },
		Route {
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16128640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 41943040, Y FEET_5000, Z 16478640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 42443040, Y FEET_5000, Z 16528640 } }, Action WP_LOITER },
			WayPoint { Posn { Abs { X 41543040, Y FEET_5000, Z 16478640 } } },
			WayPoint { Posn { Abs { X 41943040, Y FEET_1000, Z 15678640 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY, Home quickstrip1, Attitude { Heading ANGLE_0 } }
	},
	AirGroup {
		Posn { Abs { X 42143040, Y FEET_5000, Z 16828640 } },
		Route {
			WayPoint { Posn { Abs { X 42343040, Y FEET_5000, Z 16728640 } }, Range KM_1 },
			WayPoint { Posn { Abs { X 41543040, Y FEET_5000, Z 16728640 } }, Action WP_LOOP }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_PATROL,
		AirItem { Side NAT_CENTRAL, Type {List PT_ALBATROS, PT_DR1}, Skill SKILL_AVERAGE, Character CHAR_STEADY, MoveCode MOVE_ENGAGEONSIGHT }
	},
	Event quickclock30
}
