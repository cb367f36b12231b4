/*
 * Answers each request for the route map's root sheet with null, allocating nothing.
 */
#include "ui/routemap.h"

Sheet* MakeRouteMapSheet() { return nullptr; }
