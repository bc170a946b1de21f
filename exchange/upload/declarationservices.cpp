/*
 * Keeps the one service table of the program, replaced whole by the setter and handed out by
 * reference.
 */
#include "declarationservices.h"

namespace {
DeclarationUploadServices &Table()
{
    static DeclarationUploadServices services;
    return services;
}
} // namespace

void SetDeclarationUploadServices(const DeclarationUploadServices &services)
{
    Table() = services;
}

const DeclarationUploadServices &GetDeclarationUploadServices()
{
    return Table();
}
