// The pages of the home frame's right-hand column and the tabs they show in
// its main area. A page is built at a position in the frame's window with a
// pointer to the frame's state byte: it leaves by storing a flow state there
// and closing itself (close code 7), or stores a tab code and stays open.
// Tabs are built with no arguments; the frame's tab slide gives them their
// window.
#pragma once

#include <cstdint>

#include "ui/forms/forms.h"

// Home page and the mission tab (tab codes 6 and 11).
Sheet* HomePage(ScreenXY position, WindowNode* window, std::uint8_t* state);
Sheet* MissionTab();
// Squadron page and tab (tab code 4).
Sheet* SquadronPage(ScreenXY position, WindowNode* window, std::uint8_t* state);
Sheet* SquadronTab();
// News page and tab (tab code 3).
Sheet* NewsPage(ScreenXY position, WindowNode* window, std::uint8_t* state);
Sheet* NewsTab();
// Game menu page and tab (tab code 5).
Sheet* GameMenuPage(ScreenXY position, WindowNode* window, std::uint8_t* state);
Sheet* GameMenuTab();
// Mission category page (states 11 and 13) and the built-in mission tab (tab code 13).
Sheet* MissionCategoryPage(ScreenXY position, WindowNode* window, std::uint8_t* state);
Sheet* BuiltInMissionTab();
