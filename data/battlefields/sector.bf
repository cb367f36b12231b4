// The third career's sector and the places the maps name. Read right after
// fixeduid.bf, so that the identifiers given here are the first of their
// bands (README.md): the place names of band 0x640 from 2559 down, the
// random targets of band 0xB00 from 2943, the squadron's tents of band
// 0xC40 at 3199, the anti-aircraft sites of band 0xE80 from 3839. The texts
// of the names are in data/text/maps.txt, by these identifiers.
//
// The sector reaches from world X 243466 to 255350 m and Z 269445 to
// 278400 m (data/frontend/sector.txt draws its ground on the maps); the
// lines run north to south through its middle, our side to the west.
// Items on the ground give Y -10, a height of 10 cm above it.

// The sector's villages, each marked by its church: the marker map prints
// their names.
ItemGroup sectorplaces = {
	SimpleItem { UIDBand MapMarkBand, SetUID place_2559, Shape SHAPE_CHURCH, Posn { Abs { X 24526600, Y -10, Z 27204500 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2558, Shape SHAPE_CHURCH, Posn { Abs { X 24766600, Y -10, Z 27704500 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2557, Shape SHAPE_CHURCH, Posn { Abs { X 24886600, Y -10, Z 27244500 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2556, Shape SHAPE_CHURCH, Posn { Abs { X 24606600, Y -10, Z 27524500 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2555, Shape SHAPE_CHURCH, Posn { Abs { X 24986600, Y -10, Z 27574500 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2554, Shape SHAPE_CHURCH, Posn { Abs { X 25276600, Y -10, Z 27624500 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2553, Shape SHAPE_CHURCH, Posn { Abs { X 25326600, Y -10, Z 27184500 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2552, Shape SHAPE_CHURCH, Posn { Abs { X 25206600, Y -10, Z 27754500 } } }
},

// The villages of the landscape's region B that the route map's second area
// shows, at the middles that data/landscape/land.txt gives them.
ItemGroup landplaces = {
	SimpleItem { UIDBand MapMarkBand, SetUID place_2551, Shape SHAPE_CHURCH, Posn { Abs { X 41643040, Y -10, Z 15328640 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2550, Shape SHAPE_CHURCH, Posn { Abs { X 43143040, Y -10, Z 16028640 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2549, Shape SHAPE_CHURCH, Posn { Abs { X 39443040, Y -10, Z 14228640 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2548, Shape SHAPE_CHURCH, Posn { Abs { X 44443040, Y -10, Z 13728640 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2547, Shape SHAPE_CHURCH, Posn { Abs { X 46443040, Y -10, Z 16728640 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2546, Shape SHAPE_CHURCH, Posn { Abs { X 37443040, Y -10, Z 18228640 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2545, Shape SHAPE_CHURCH, Posn { Abs { X 42743040, Y -10, Z 17928640 } } },
	SimpleItem { UIDBand MapMarkBand, SetUID place_2544, Shape SHAPE_CHURCH, Posn { Abs { X 45743040, Y -10, Z 18428640 } } }
},

// What the enemy's aircraft come over to attack: the random targets behind
// our lines.
ItemGroup sectortargets = {
	SimpleItem { UIDBand RandomTargetBand, SetUID target_2943, Shape SHAPE_BRIDGE, Posn { Abs { X 24596600, Y -10, Z 27424500 } } },
	SimpleItem { UIDBand RandomTargetBand, SetUID target_2942, Shape SHAPE_DEPOT, Posn { Abs { X 24826600, Y -10, Z 27164500 } } },
	SimpleItem { UIDBand RandomTargetBand, SetUID target_2941, Shape SHAPE_DEPOT, Posn { Abs { X 24676600, Y -10, Z 27644500 } } },
	SimpleItem { UIDBand RandomTargetBand, SetUID target_2940, Shape SHAPE_TENT, Posn { Abs { X 24936600, Y -10, Z 27354500 } } }
},

// The home aerodrome: the home point's hangar (fixeduid.bf), the squadron's
// tents, a windsock; the anti-aircraft sites behind the lines.
ItemGroup sectorhome = {
	SimpleItem home_3122,
	SimpleItem { UIDBand BandAtC40, SetUID field_3199, Shape SHAPE_TENT, Posn { Abs { X 24436600, Y -10, Z 27014500 } } },
	SimpleItem { Shape SHAPE_WINDSOCK, Posn { Abs { X 24456600, Y -10, Z 27034500 } }, Heading ANGLE_270 }
},
ItemGroup sectorflak = {
	SimpleItem { UIDBand BandAtE80, SetUID flak_3839, Shape SHAPE_AAGUN, Posn { Abs { X 24976600, Y -10, Z 27324500 } } },
	SimpleItem { UIDBand BandAtE80, SetUID flak_3838, Shape SHAPE_AAGUN, Posn { Abs { X 24916600, Y -10, Z 27634500 } } }
},

// The enemy's side: his aerodrome and the raid bases (fixeduid.bf) beside it.
ItemGroup sectorenemy = {
	SimpleItem { Shape SHAPE_AERODROME, Posn { Abs { X 25386600, Y -10, Z 27504500 } } },
	SimpleItem raid_3327,
	SimpleItem raid_3326
},

// The war's targets along our side of the lines, and the two objectives
// beyond them (fixeduid.bf).
ItemGroup sectorwar = {
	SimpleItem wartarget_1467, SimpleItem wartarget_1466, SimpleItem wartarget_1465,
	SimpleItem wartarget_1464, SimpleItem wartarget_1463,
	SimpleItem objective_2567, SimpleItem objective_2566
}
