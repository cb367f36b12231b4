// Objects placed in 3D Studio and exported as ASCII mesh files: each small
// named object becomes a 3D object (a shape and a position) that battlefield
// scripts use by name.
#ifndef SKYDUEL_FIELDC_MESH3DS_H
#define SKYDUEL_FIELDC_MESH3DS_H

#include <cstdint>
#include <string>

#include "bfields/fieldc/words.h"

inline constexpr int MAXOBJECTVERTICES = 30;

extern int ObjectsWithoutShape;

void Read3dsObjects(InputFile* file);
void Read3dsFile(InputFile* file);
void BindShapes(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t z, const char* shape);
std::int32_t ReadDecimal(const char* text);

void ResetMesh3ds();

#endif
