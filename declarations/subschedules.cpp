/*
 * Connects four schedule forms to the declaration page, each under its own number with four
 * callables: find the current form, create it, switch editing, save it. The forms live in global
 * pointers, which the find callable reads afresh on each call and the create callable fills. The
 * callables capture nothing and hold no form themselves.
 */
#include "subschedules.h"

#include "declarationschedules.h"
#include "tfrmbdcnsmx.h"
#include "tfrmbdcnsmxfb.h"
#include "tfrmjzynsmxfb.h"
#include "tfrmjzynsmxfb2.h"

// The casts in the edit and save callables are unchecked, so a schedule number must get back only
// the form that its own create callable returned.
void RegisterRealEstateAndWorkSchedules()
{
    RegisterDeclarationSchedule(1, {[] { return static_cast<QWidget *>(Frmbdcnsmx); },
                                    [](QWidget *owner) -> QWidget * {
                                        // A second call would replace the pointer without deleting
                                        // the earlier form, so the find callable has to be asked
                                        // first.
                                        Frmbdcnsmx = new TFrmbdcnsmx(owner);
                                        return Frmbdcnsmx;
                                    },
                                    [](QWidget *form, bool editable) { static_cast<TFrmbdcnsmx *>(form)->SetEditable(editable); },
                                    [](QWidget *form) {
                                        static_cast<TFrmbdcnsmx *>(form)->SaveSchedule();
                                        // True is reported whenever SaveSchedule returns, so only
                                        // an exception from it keeps schedule 1 from counting as
                                        // saved.
                                        return true;
                                    }});
    RegisterDeclarationSchedule(7, {[] { return static_cast<QWidget *>(Frmbdcnsmxfb); },
                                    [](QWidget *owner) -> QWidget * {
                                        Frmbdcnsmxfb = new TFrmbdcnsmxfb(owner);
                                        return Frmbdcnsmxfb;
                                    },
                                    [](QWidget *form, bool editable) { static_cast<TFrmbdcnsmxfb *>(form)->SetEditable(editable); },
                                    [](QWidget *form) { return static_cast<TFrmbdcnsmxfb *>(form)->SaveSchedule(); }});
    RegisterDeclarationSchedule(8, {[] { return static_cast<QWidget *>(Frmjzynsmxfb); },
                                    [](QWidget *owner) -> QWidget * {
                                        Frmjzynsmxfb = new TFrmjzynsmxfb(owner);
                                        return Frmjzynsmxfb;
                                    },
                                    [](QWidget *form, bool editable) { static_cast<TFrmjzynsmxfb *>(form)->SetEditable(editable); },
                                    [](QWidget *form) { return static_cast<TFrmjzynsmxfb *>(form)->SaveSBINFO(); }});
    RegisterDeclarationSchedule(10, {[] { return static_cast<QWidget *>(frmjzynsmxfb2); },
                                     [](QWidget *owner) -> QWidget * {
                                         // The pointer stored is also the one returned, so the
                                         // creator and later find calls work on the same form.
                                         frmjzynsmxfb2 = new Tfrmjzynsmxfb2(owner);
                                         return frmjzynsmxfb2;
                                     },
                                     [](QWidget *form, bool editable) { static_cast<Tfrmjzynsmxfb2 *>(form)->SetEditable(editable); },
                                     [](QWidget *form) { return static_cast<Tfrmjzynsmxfb2 *>(form)->SaveSchedule(); }});
}
