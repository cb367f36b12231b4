// What the mission directories' battlefields share: two aerodromes facing
// each other across the lines, round (41943040, 15728640), the middle of the
// landscape's region B, and the clocks that end a flight.
// Ground items stand 10 cm above the ground (Y -10).

ItemGroup alliedfield = {
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 41943040, Y -10, Z 15628640 } } },
	SimpleItem { Shape SHAPE_HANGAR, Posn { Abs { X 41947040, Y -10, Z 15628640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 41940040, Y -10, Z 15633640 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 41945040, Y -10, Z 15638640 } }, Heading ANGLE_270 },
	SimpleItem { Shape SHAPE_AAGUN, Posn { Abs { X 41949040, Y -10, Z 15630640 } } }
},

ItemGroup centralfield = {
	SimpleItem { Shape SHAPE_AERODROME, Posn { Abs { X 43443040, Y -10, Z 17528640 } } },
	SimpleItem { Shape SHAPE_TENT, Posn { Abs { X 43440040, Y -10, Z 17533640 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 43445040, Y -10, Z 17538640 } }, Heading ANGLE_90 }
},

Event clock20 = { Start { Mins 20 }, Setval { MissionEndState, END_TIMEUP }, Comment {Time up} },
Event clock30 = { Start { Mins 30 }, Setval { MissionEndState, END_TIMEUP }, Comment {Time up} }
