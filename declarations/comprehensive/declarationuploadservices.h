#pragma once

// Hands the upload window the comprehensive declaration page, the labour
// page, the two staging routines, the summary and the closing of the
// schedules, keeping the entries others filled.
void RegisterDeclarationUploadServices();
