// The environment of the home drive and the attribute class in force.
#pragma once

void SetDosEnv();
void DosAttrCheck(short* pos, short* start, short* end);
