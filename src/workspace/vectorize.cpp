// Vectorize: trace the working image, or the selected part of it.
#include "app/app.h"

#include "app/handler_guard.h"
#include "app/look.h"
#include "app/wait_cursor.h"
#include "processing/trace.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

const QString TOO_MUCH_INK = QStringLiteral(
    "  Massa traços per a una signatura: seleccioneu només la signatura o aclariu la imatge");

} // namespace

void App::_vectorize()
{
    guarded("_vectorize", [this] {
        if (!_image_open())
            return;
        // The trace holds the event loop, so the message is put on screen first.
        _set_status(QStringLiteral("  Vectoritzant..."), C_TEXT2);
        QCoreApplication::processEvents();
        _status->repaint();

        plumvera::TraceResult traced;
        try {
            const WaitCursor busy;
            traced = _work.trace(_mono_image, _canvas_to_image_crop());
        } catch (const plumvera::TooMuchInk&) {
            // The previous result, if any, stays, as it is on the right and can still be saved.
            _set_status(TOO_MUCH_INK, C_ERROR);
            return;
        }
        _svg_str = traced.document;
        // Saving proposes this photo's name and folder, whatever is opened next; the folder a
        // document of another photo was saved in no longer.
        if (_svg_photo_path != _photo_path)
            _last_save_folder.clear();
        _svg_photo_path = _photo_path;
        _show_right(traced.bitmap);
        _btn_save->setEnabled(true);
        _set_status(QStringLiteral("  SVG generat correctament"), C_BTN_RUN);
    });
}
