/*
 * Gathers the registration calls of the separate form libraries in one function, so a library
 * added to the program needs its own call here to be registered with the rest.
 */
#include "programforms.h"

#include "adminforms.h"
#include "declarationsforms.h"
#include "exchangesettings.h"
#include "ledgersforms.h"
#include "receiptsforms.h"
#include "registrationforms.h"
#include "systemforms.h"
#include "tfrmkjfp_bdc.h"
#include "tfrmkjfp_jzy.h"

void RegisterProgramForms()
{
    RegisterExchangeServices();
    RegisterRegistrationForms();
    RegisterAdminForms();
    RegisterSystemForms();
    RegisterReceiptsFormOpeners();
    RegisterDeclarationsForms();
    RegisterConstructionInvoiceForms();
    RegisterRealEstateInvoiceForms();
    RegisterLedgersForms();
}
