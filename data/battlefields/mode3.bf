// Career mode 3: the war's fixed items (file 0xC802) and a raid (0xC81E).
Level 200,
// Slot 1 of this directory is the intro movie (data/frontend copies it over
// this empty placeholder).
BattleField { FileName intro.smk },
BattleField { FileName mode3war.bf, Title {The sector},
	ItemGroup { SimpleItem home_3122, SimpleItem wartarget_1467, SimpleItem wartarget_1466, SimpleItem wartarget_1465, SimpleItem wartarget_1464, SimpleItem wartarget_1463 },
	ItemGroup raidtargets,
	ItemGroup { SimpleItem objective_2567, SimpleItem objective_2566 } },
BattleField { FileName f_c8003.bf },  BattleField { FileName f_c8004.bf },  BattleField { FileName f_c8005.bf },
BattleField { FileName f_c8006.bf },  BattleField { FileName f_c8007.bf },  BattleField { FileName f_c8008.bf },
BattleField { FileName f_c8009.bf },  BattleField { FileName f_c8010.bf },  BattleField { FileName f_c8011.bf },
BattleField { FileName f_c8012.bf },  BattleField { FileName f_c8013.bf },  BattleField { FileName f_c8014.bf },
BattleField { FileName f_c8015.bf },  BattleField { FileName f_c8016.bf },  BattleField { FileName f_c8017.bf },
BattleField { FileName f_c8018.bf },  BattleField { FileName f_c8019.bf },  BattleField { FileName f_c8020.bf },
BattleField { FileName f_c8021.bf },  BattleField { FileName f_c8022.bf },  BattleField { FileName f_c8023.bf },
BattleField { FileName f_c8024.bf },  BattleField { FileName f_c8025.bf },  BattleField { FileName f_c8026.bf },
BattleField { FileName f_c8027.bf },  BattleField { FileName f_c8028.bf },  BattleField { FileName f_c8029.bf },

BattleField { FileName mode3rd.bf, Title {Raid}, AirGroup enemypatrol, Event { Start { Mins 15 }, Setval { MissionEndState, END_TIMEUP } } }
