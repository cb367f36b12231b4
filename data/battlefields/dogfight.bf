// A dogfight: fifty aircraft a side, each side in five groups of ten under a
// group leader (flights of four, four and a pair of two-seaters), the sides
// 3 km apart at five heights from 1500 m to 2700 m, each group heading for
// the other side's group at its height. The central leaders target the
// allied leaders (a name is defined before it is used), which pairs the
// opponents of both groups at the load. A group's aircraft come from one
// description, named for its leader: the type by flight, skill (0-15),
// morale (0-255) and character (0-3) drawn for each aircraft as it is
// made, over their whole ranges. A battery of a heavy and a light
// anti-aircraft gun stands on each side's ground below the fight. File
// 0x7A4C, after the multiplayer missions; it keeps the name qf7a49.bf, by
// which the soak test reads it.
// Positions lie round (41943040, 15728640), the middle of the landscape's
// region B, as the first flight's do.
Level 122,

ItemGroup dogfightflak = {
	SimpleItem { Shape SHAPE_HEAVYFLAK_1, Posn { Abs { X 41893040, Y -10, Z 15725640 } } },
	SimpleItem { Shape SHAPE_LIGHTAA_1, Posn { Abs { X 41893040, Y -10, Z 15731640 } } },
	SimpleItem { Shape SHAPE_HEAVYFLAK_2, Posn { Abs { X 41993040, Y -10, Z 15725640 } } },
	SimpleItem { Shape SHAPE_LIGHTAA_2, Posn { Abs { X 41993040, Y -10, Z 15731640 } } }
},

AirItem alliedlead1 = {
	Side NAT_ALLIED, Type {List PT_CAMEL, PT_SE5A, PT_DH4},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem alliedlead2 = {
	Side NAT_ALLIED, Type {List PT_SE5A, PT_SPAD, PT_RE8},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem alliedlead3 = {
	Side NAT_ALLIED, Type {List PT_SPAD, PT_DOLPHIN, PT_FK8},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem alliedlead4 = {
	Side NAT_ALLIED, Type {List PT_DOLPHIN, PT_NIEUPORT17, PT_DH4},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem alliedlead5 = {
	Side NAT_ALLIED, Type {List PT_NIEUPORT17, PT_CAMEL, PT_RE8},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem centrallead1 = {
	Side NAT_CENTRAL, Type {List PT_DR1, PT_ALBATROSDIII, PT_DFW},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	Target alliedlead1,
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem centrallead2 = {
	Side NAT_CENTRAL, Type {List PT_ALBATROSDIII, PT_DVII, PT_HALBERSTADT},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	Target alliedlead2,
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem centrallead3 = {
	Side NAT_CENTRAL, Type {List PT_DVII, PT_PFALZDIII, PT_LVG},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	Target alliedlead3,
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem centrallead4 = {
	Side NAT_CENTRAL, Type {List PT_PFALZDIII, PT_ALBATROS, PT_RUMPLER},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	Target alliedlead4,
	MoveCode MOVE_ENGAGEONSIGHT
},
AirItem centrallead5 = {
	Side NAT_CENTRAL, Type {List PT_ALBATROS, PT_DR1, PT_DFW},
	Skill {Random 0, 16}, Morale {Random 0, 16, 17}, Character {Random CHAR_CAUTIOUS, 4},
	Target alliedlead5,
	MoveCode MOVE_ENGAGEONSIGHT
},

AirGroup alliedgroup1 = {
	Posn { Abs { X 41793040, Y 150000, Z 15568640 } },
	Route {
		WayPoint { Posn { Abs { X 42093040, Y 150000, Z 15568640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 41793040, Y 150000, Z 15568640 } }, Action WP_LOOP }
	},
	Formation FORM_FLATV, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem alliedlead1
},

AirGroup alliedgroup2 = {
	Posn { Abs { X 41793040, Y 180000, Z 15648640 } },
	Route {
		WayPoint { Posn { Abs { X 42093040, Y 180000, Z 15648640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 41793040, Y 180000, Z 15648640 } }, Action WP_LOOP }
	},
	Formation FORM_STACKEDV, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem alliedlead2
},

AirGroup alliedgroup3 = {
	Posn { Abs { X 41793040, Y 210000, Z 15728640 } },
	Route {
		WayPoint { Posn { Abs { X 42093040, Y 210000, Z 15728640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 41793040, Y 210000, Z 15728640 } }, Action WP_LOOP }
	},
	Formation FORM_DIAMOND, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem alliedlead3
},

AirGroup alliedgroup4 = {
	Posn { Abs { X 41793040, Y 240000, Z 15808640 } },
	Route {
		WayPoint { Posn { Abs { X 42093040, Y 240000, Z 15808640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 41793040, Y 240000, Z 15808640 } }, Action WP_LOOP }
	},
	Formation FORM_FLATBOX, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem alliedlead4
},

AirGroup alliedgroup5 = {
	Posn { Abs { X 41793040, Y 270000, Z 15888640 } },
	Route {
		WayPoint { Posn { Abs { X 42093040, Y 270000, Z 15888640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 41793040, Y 270000, Z 15888640 } }, Action WP_LOOP }
	},
	Formation FORM_WIDEV, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem alliedlead5
},

AirGroup centralgroup1 = {
	Posn { Abs { X 42093040, Y 150000, Z 15568640 } },
	Route {
		WayPoint { Posn { Abs { X 41793040, Y 150000, Z 15568640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 42093040, Y 150000, Z 15568640 } }, Action WP_LOOP }
	},
	Formation FORM_FLATV, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem centrallead1
},

AirGroup centralgroup2 = {
	Posn { Abs { X 42093040, Y 180000, Z 15648640 } },
	Route {
		WayPoint { Posn { Abs { X 41793040, Y 180000, Z 15648640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 42093040, Y 180000, Z 15648640 } }, Action WP_LOOP }
	},
	Formation FORM_STACKEDV, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem centrallead2
},

AirGroup centralgroup3 = {
	Posn { Abs { X 42093040, Y 210000, Z 15728640 } },
	Route {
		WayPoint { Posn { Abs { X 41793040, Y 210000, Z 15728640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 42093040, Y 210000, Z 15728640 } }, Action WP_LOOP }
	},
	Formation FORM_DIAMOND, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem centrallead3
},

AirGroup centralgroup4 = {
	Posn { Abs { X 42093040, Y 240000, Z 15808640 } },
	Route {
		WayPoint { Posn { Abs { X 41793040, Y 240000, Z 15808640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 42093040, Y 240000, Z 15808640 } }, Action WP_LOOP }
	},
	Formation FORM_FLATBOX, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem centrallead4
},

AirGroup centralgroup5 = {
	Posn { Abs { X 42093040, Y 270000, Z 15888640 } },
	Route {
		WayPoint { Posn { Abs { X 41793040, Y 270000, Z 15888640 } }, Range KM_1 },
		WayPoint { Posn { Abs { X 42093040, Y 270000, Z 15888640 } }, Action WP_LOOP }
	},
	Formation FORM_WIDEV, NumInWing 4, NumInForm 10,
	Duty DUTY_PATROL,
	AirItem centrallead5
},

BattleField dogfight = {
	FileName qf7a49.bf,
	Title {Dogfight},
	Comment {Fifty aircraft a side meet over the lines.},
	// The pilots' skills as drawn, 0 to 15 (at the top AI level).
	Setval { SkillLow, 0 },
	Setval { SkillHigh, 15 },
	ItemGroup dogfightflak,
	AirGroup alliedgroup1, AirGroup alliedgroup2, AirGroup alliedgroup3, AirGroup alliedgroup4, AirGroup alliedgroup5,
	AirGroup centralgroup1, AirGroup centralgroup2, AirGroup centralgroup3, AirGroup centralgroup4, AirGroup centralgroup5
}
