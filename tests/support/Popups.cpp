#include "support/Popups.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ModalDialog.h"

#include <QCoreApplication>
#include <QEvent>

void closePopups()
{
    for (AlertView *a : AlertView::visibleAlerts())
        a->clickButtonAtIndex(0);
    for (ModalDialog *d : ModalDialog::visibleDialogs())
        d->close();
    for (ActionSheet *s : ActionSheet::visibleSheets())
        s->cancel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
