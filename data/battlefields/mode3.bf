// Career mode 3: the war's fixed items (file 0xC802) and a raid (0xC81E).
Level 200,
// Slot 1 of this directory is the intro movie (data/frontend copies it over
// this empty placeholder); the other .smk placeholders are the movies of the
// careers (data/movies copies each over its own, m<file number>.smk).
BattleField { FileName intro.smk },
BattleField { FileName mode3war.bf, Title {The sector},
	ItemGroup { SimpleItem home_3122, SimpleItem wartarget_1467, SimpleItem wartarget_1466, SimpleItem wartarget_1465, SimpleItem wartarget_1464, SimpleItem wartarget_1463 },
	ItemGroup raidtargets,
	ItemGroup { SimpleItem objective_2567, SimpleItem objective_2566 } },
BattleField { FileName m51203.smk },  BattleField { FileName m51204.smk },  BattleField { FileName m51205.smk },
BattleField { FileName m51206.smk },  BattleField { FileName f_c8007.bf },  BattleField { FileName f_c8008.bf },
BattleField { FileName f_c8009.bf },  BattleField { FileName f_c8010.bf },  BattleField { FileName f_c8011.bf },
BattleField { FileName m51212.smk },  BattleField { FileName m51213.smk },  BattleField { FileName m51214.smk },
BattleField { FileName m51215.smk },  BattleField { FileName m51216.smk },  BattleField { FileName m51217.smk },
BattleField { FileName m51218.smk },  BattleField { FileName m51219.smk },  BattleField { FileName m51220.smk },
BattleField { FileName f_c8021.bf },  BattleField { FileName f_c8022.bf },  BattleField { FileName m51223.smk },
BattleField { FileName m51224.smk },  BattleField { FileName m51225.smk },  BattleField { FileName f_c8026.bf },
BattleField { FileName m51227.smk },  BattleField { FileName m51228.smk },  BattleField { FileName f_c8029.bf },

BattleField { FileName mode3rd.bf, Title {Raid}, AirGroup enemypatrol, Event { Start { Mins 15 }, Setval { MissionEndState, END_TIMEUP } } },
// The second career's movies after the raid (slots 31 to 39).
BattleField { FileName f_c8031.bf },  BattleField { FileName f_c8032.bf },  BattleField { FileName f_c8033.bf },
BattleField { FileName m51234.smk },  BattleField { FileName m51235.smk },  BattleField { FileName m51236.smk },
BattleField { FileName m51237.smk },  BattleField { FileName m51238.smk },  BattleField { FileName m51239.smk }
