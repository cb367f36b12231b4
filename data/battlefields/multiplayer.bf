// The three battlefields of a multiplayer session, 0x7A49 to 0x7A4B, one for
// each mission choice of the session sheet: 0 The melee (0x7A49), 1 Back to
// back (0x7A4B) and 2 The circle (0x7A4A). Each is the same front: an
// allied aerodrome 4 km south of the lines and a central one 4 km north
// of them, with nothing that shoots, so that the players fight only each other;
// every game type flies the same field, in group play the players' markings
// choose their sides. The players' aircraft are one group, the mission's
// own flights (twelve in two flights of six): the first player's aircraft
// leads, the others take the aircraft after it in turn, the seventh and
// eighth the second flight's first two, so the group has no wing size of
// its own. Its formation is the one the session's mission
// puts into every flight, and it sets each aircraft apart from the others:
// a loose gaggle, a ring facing inward and a ring facing out. The session's
// time limit ends the mission, so the fields keep no clock of their own.
// Their items carry no names, so they take no fixed identifiers.
// Positions lie round (42443040, 16528640), over the lines north of home
// where the quick flights fight.
Level 122,

ItemGroup mpalliedfield = {
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 42393040, Y -10, Z 16128640 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 42398040, Y -10, Z 16128640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42403040, Y -10, Z 16134640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42407040, Y -10, Z 16134640 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 42443040, Y -10, Z 16118640 } }, Heading ANGLE_90 },
	SimpleItem { Shape SHAPE_TREE, Posn { Abs { X 42373040, Y -10, Z 16138640 } } }
},
ItemGroup mpcentralfield = {
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 42493040, Y -10, Z 16928640 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 42498040, Y -10, Z 16928640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 42483040, Y -10, Z 16922640 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 42443040, Y -10, Z 16938640 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_CHURCH, Posn { Abs { X 42543040, Y -10, Z 16958640 } } },
	SimpleItem { Shape SHAPE_TREE, Posn { Abs { X 42513040, Y -10, Z 16918640 } } }
},

// The melee: the players start together in a loose gaggle at 5000 feet over
// the lines, every man for himself from the first moment.
BattleField {
	FileName mp7a49.bf,
	Title {The melee},
	Comment {All the pilots together over the lines, in a loose gaggle.},
	ItemGroup mpalliedfield,
	ItemGroup mpcentralfield,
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
	}
},
// The circle: the players start on a ring over the lines at 6000 feet,
// each following the next.
BattleField {
	FileName mp7a4a.bf,
	Title {The circle},
	Comment {The pilots on a ring over the lines, each on the tail of the next.},
	ItemGroup mpalliedfield,
	ItemGroup mpcentralfield,
	AirGroup {
		Posn { Abs { X 42443040, Y 182880, Z 16628640 } },
		// The first leg runs due north: the ring is laid out round the
		// leader's heading, and this one leaves every place on it apart.
		Route {
			WayPoint { Posn { Abs { X 42443040, Y 182880, Z 16828640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42643040, Y 182880, Z 16628640 } } },
			WayPoint { Posn { Abs { X 42443040, Y 182880, Z 16428640 } } },
			WayPoint { Posn { Abs { X 42243040, Y 182880, Z 16628640 } }, Action WP_LOOP }
		},
		Formation FORM_RING,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY }
	}
},
// Back to back: the players start on a ring facing outward at 8000 feet
// and must turn about to find each other.
BattleField {
	FileName mp7a4b.bf,
	Title {Back to back},
	Comment {The pilots on a ring facing outward: turn about and find the others.},
	ItemGroup mpalliedfield,
	ItemGroup mpcentralfield,
	AirGroup {
		Posn { Abs { X 42443040, Y 243840, Z 16628640 } },
		// Due north too, for the same reason.
		Route {
			WayPoint { Posn { Abs { X 42443040, Y 243840, Z 16928640 } }, Vel CRUISE_SPEED },
			WayPoint { Posn { Abs { X 42443040, Y 243840, Z 16128640 } }, Action WP_LOOP }
		},
		Formation FORM_RINGOUT,
		Duty DUTY_PATROL,
		AirItem { Side NAT_ALLIED, Skill SKILL_AVERAGE, Character CHAR_STEADY }
	}
}
