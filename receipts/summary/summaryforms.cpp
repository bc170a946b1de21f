/*
 * Registers two forms by name, each with a pair of functions: one reads the form's global pointer,
 * the other makes the form for a given owner and stores it in that pointer.
 */
#include "summaryforms.h"

#include "formopeners.h"
#include "tfrmspkj_hzjks.h"
#include "tfrmspkj_zfhzjks.h"

void RegisterSummaryFormOpeners()
{
    RegisterFormOpener(QStringLiteral("TfrmSPKJ_HZJKS"), {[] { return static_cast<QWidget *>(frmSPKJ_HZJKS); },
                                                          [](QWidget *owner) -> QWidget * {
                                                              // Set here so that the first function of the pair,
                                                              // which reads the pointer at each call, returns the
                                                              // form just made.
                                                              frmSPKJ_HZJKS = new TfrmSPKJ_HZJKS(owner);
                                                              return frmSPKJ_HZJKS;
                                                          }});
    RegisterFormOpener(QStringLiteral("TfrmSPKJ_ZFHZJKS"), {[] { return static_cast<QWidget *>(frmSPKJ_ZFHZJKS); },
                                                            [](QWidget *owner) -> QWidget * {
                                                                frmSPKJ_ZFHZJKS = new TfrmSPKJ_ZFHZJKS(owner);
                                                                return frmSPKJ_ZFHZJKS;
                                                            }});
}
