#pragma once

// Registers schedules 1 (real-estate projects), 1-1 (their houses), 2-1
// (equipment) and 2-2 (materials) with the declaration page's schedule area.
void RegisterRealEstateAndWorkSchedules();
