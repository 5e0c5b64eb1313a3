#pragma once

#include "selection/cdlgbuttonok.h"
#include "selection/selectionoverlay.h"
#include "selection/selectionrect.h"
#include "selection/sizelabel.h"
#include "selectiondesktop.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// What the overlay tests share: the real desktop, the overlay opened over
// it with the pointer at a given place, and the overlay's parts.
class OverlayTest : public QObject
{
protected:
    SelectionDesktop desktop;
    QPointer<SelectionOverlay> overlay;
    std::unique_ptr<QSignalSpy> closed;

    // Empty when the desktop is ready, else why not.
    QString startDesktop()
    {
        const QString missing = desktop.start();
        // The windows' places are final once the window manager has them.
        if (missing.isEmpty() && !QTest::qWaitFor([this] { return desktop.drawn(); }, 30000))
            return QStringLiteral("the test windows were not drawn");
        return missing;
    }

    void open(const QPoint &pointer)
    {
        QTRY_VERIFY_WITH_TIMEOUT(desktop.drawn(), 20000);
        QVERIFY(SelectionDesktop::pointerTo(pointer));
        overlay = SelectionOverlay::instance();
        closed = std::make_unique<QSignalSpy>(overlay.data(), &SelectionOverlay::screenShotClose);
        QVERIFY(QTest::qWaitForWindowExposed(overlay.data()));
        QTRY_VERIFY_WITH_TIMEOUT(overlay->holdsKeyboard(), 10000);
    }

    void closeOverlay()
    {
        if (overlay)
            overlay->close();
        SelectionOverlay::destroyInstance();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(overlay.isNull());
    }

    SelectionRect *selection() const { return overlay->findChild<SelectionRect *>(); }
    SizeLabel *sizeLabel() const { return overlay->findChild<SizeLabel *>(); }
    CDlgButtonOk *buttonBar() const { return overlay->findChild<CDlgButtonOk *>(); }

    // In Qt's coordinates.
    QPoint buttonCentre(const char *name) const
    {
        const auto *button = buttonBar()->findChild<QPushButton *>(QLatin1String(name));
        return button->mapToGlobal(button->rect().center());
    }
};
