/*
 * Holds the process-wide table of summary-form routines, which the setter replaces whole and the
 * getter exposes by reference.
 */
#include "summaryuploadservices.h"

namespace {
SummaryUploadServices &Table()
{
    static SummaryUploadServices services;
    return services;
}
}  // namespace

void SetSummaryUploadServices(const SummaryUploadServices &services)
{
    Table() = services;
}

const SummaryUploadServices &GetSummaryUploadServices()
{
    return Table();
}
