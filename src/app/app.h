#pragma once

#include "app/file_dialogs.h"
#include "app/image_work.h"
#include "preview/canvas.h"
#include "processing/geometry.h"
#include "processing/preview_geometry.h"
#include "processing/tone_proposal.h"
#include "processing/working_image.h"

#include <QImage>
#include <QWidget>

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QBoxLayout;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;
class QSlider;

// The main window: it owns every widget and the record of the image being worked on.
class App : public QWidget
{
public:
    explicit App(FileDialogs dialogs = native_file_dialogs(), ImageWork work = library_image_work(),
        QWidget* parent = nullptr);

    // Opens an image file as the Open action does after its dialog; false when it cannot be read,
    // in which case nothing has changed.
    bool open_file(const QString& path);

protected:
    // A photo dropped on the window opens as Open does after its dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct AppProbe;

    void _set_win_icon();
    void _build_shortcuts();

    void _build();
    void _build_header(QBoxLayout* root);
    void _build_footer(QBoxLayout* root);
    void _build_main(QBoxLayout* root);
    void _fit_control_bar();
    std::pair<QSlider*, QLabel*> _slider(
        QBoxLayout* row, const QString& caption, int lo, int hi, int initial);
    void _gap(QBoxLayout* row, int width = 16);
    QLineEdit* _entry(QBoxLayout* row, const QString& text);

    void _on_canvas_resize();
    void _rect_start_cb(QPointF point);
    void _rect_drag_cb(QPointF point);
    void _rect_end_cb(QPointF point);
    void _update_resolution_from_crop();
    std::optional<plumvera::CropBox> _canvas_to_image_crop() const;

    void _on_slider(double value, QLabel* label);
    void _open_image();
    void _auto_enhance(const plumvera::ToneOffsets& offsets);
    void _set(QSlider* slider, QLabel* label, int value);
    void _refresh_mono();
    void _show_left(const cv::Mat& gray);
    void _vectorize();
    void _show_right(const cv::Mat& bitmap);
    void _save_svg();

    // The one answer to "is an image open": the record holds the opened picture's gray levels
    // and its working image together, or neither.
    bool _image_open() const { return !_tone_source.gray.empty(); }
    // The left pane's picture of a gray image: where it goes and the scaled copy. Changes no
    // field, though it first lets pending layout finish so that the canvas's size is current.
    std::pair<plumvera::Thumbnail, QImage> _left_picture(const cv::Mat& gray);
    void _place_left(const plumvera::Thumbnail& thumbnail, const QImage& picture);
    void _set_status(const QString& text, const char* colour);
    void _drop_selection();
    void _clear_selection();
    void _draw_outline(QPointF corner, QPointF opposite);
    // A canvas point held to the picture, where the selection's outline is drawn.
    QPointF _on_picture(const plumvera::CanvasPoint& point) const;

    FileDialogs _dialogs;
    ImageWork _work;

    // The workspace record.
    // The opened picture's gray levels (its paper flattened where it needed it), kept for every
    // rebuild; empty until an image is open. The colours are never shown, so never kept.
    plumvera::ToneSource _tone_source;
    cv::Mat _mono_image; // the working image
    std::string _svg_str; // the last traced document, without size
    std::optional<plumvera::CanvasPoint> _rect_start;
    std::optional<plumvera::CanvasPoint> _rect_end;
    std::optional<Canvas::ItemId> _rect_id;
    plumvera::Point _thumb_offset { 0, 0 };
    plumvera::Size _thumb_size { 1, 1 };
    std::optional<Canvas::ItemId> _canvas_hint_id;
    // Where the dialogs start, within this run: the last photo opened; the photo the document was
    // traced from, and the folder the document was last saved in.
    QString _photo_path;
    QString _svg_photo_path;
    QString _last_save_folder;

    // The controls and panes.
    QPushButton* _btn_open = nullptr;
    QSlider* _sl_bright = nullptr;
    QLabel* _lbl_bright = nullptr;
    QSlider* _sl_contrast = nullptr;
    QLabel* _lbl_contrast = nullptr;
    QPushButton* _btn_vec = nullptr;
    QLineEdit* _ent_w = nullptr;
    QLineEdit* _ent_h = nullptr;
    QPushButton* _btn_save = nullptr;
    QLabel* _status = nullptr;
    Canvas* _canvas = nullptr;
    QFrame* _right_card = nullptr;
    QLabel* _right_hint = nullptr;
    QGridLayout* _right_layout = nullptr; // where _show_right puts the picture
    std::vector<QLabel*> _right_images;
    cv::Mat _right_bitmap; // the traced bitmap the right card shows, fitted again on a resize
    QWidget* _header = nullptr;
    QWidget* _main_area = nullptr;
    QWidget* _control_bar = nullptr;
    QHBoxLayout* _row_one = nullptr; // the control bar's first row
    QWidget* _row_two = nullptr; // the band the output controls move to on a narrow window
    QWidget* _output_controls = nullptr; // "Res.:", the two fields, "px", "Guardar SVG"
    int _row_one_width = 0; // what row 1 needs to show all of its controls
    QWidget* _footer = nullptr;
    QLabel* _logo = nullptr;
};

// Slider positions are real numbers; the slider holds them in hundredths so that values such as
// 0.9 can be reached.
inline constexpr int SLIDER_STEPS_PER_UNIT = 100;
