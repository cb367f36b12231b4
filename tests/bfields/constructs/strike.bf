// A strike: a flight of two bombers takes off from its aerodrome, bombs and
// strafes a column of lorries on the road 3 km away, then flies home and
// lands. Compiled on its own (Level 1, file a.bf) by the strike flight test.
{
Level 1, FileName bf1,
SimpleItem strikehome = { Shape SHAPE_AERODROME, Posn { Abs { X 1000000, Y -10, Z 2000000 } } },
GroundItem columnhead = { Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 50 },
BattleField { FileName a.bf, Title {Strike},
	GroundGroup {
		Posn { Abs { X 1300000, Y -10, Z 2000000 } },
		Route {
			WayPoint { Posn { Abs { X 1300000, Y 0, Z 2100000 } } },
			WayPoint { Posn { Abs { X 1300000, Y 0, Z 2200000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_LINEASTERN, NumInForm 3,
		GroundItem columnhead,
		GroundItem { Side NAT_CENTRAL, Type VT_LORRY, Shape SHAPE_LORRY, MoveCode MOVE_VEHICLE, Vel 50 },
		GroundItem { Side NAT_CENTRAL, Type VT_STAFFCAR, Shape SHAPE_STAFFCAR, MoveCode MOVE_VEHICLE, Vel 50 }
	},
	AirGroup {
		Posn { Abs { X 1000000, Y -10, Z 2000000 } },
		Route {
			WayPoint { Posn { Abs { X 1150000, Y 40000, Z 2000000 } } },
			WayPoint { Target columnhead, Posn { Abs { X 0, Y 30000, Z 0 } }, Range 100000, Action WP_STRAFE },
			WayPoint { Posn { Abs { X 1000000, Y 30000, Z 2000000 } }, Action WP_ENDROUTE }
		},
		Formation FORM_FLATV, NumInWing 2, NumInForm 2,
		Duty DUTY_STRAFE,
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Home strikehome, MoveCode MOVE_TAKEOFF },
		AirItem { Side NAT_ALLIED, Type PT_DH4, Skill SKILL_AVERAGE, Home strikehome, MoveCode MOVE_TAKEOFF }
	},
	// After the flight, so that the loader links its home once the group is made.
	ItemGroup { SimpleItem strikehome }
}
}
