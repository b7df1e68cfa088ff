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

    void set_window_icon();
    void build_shortcuts();

    void build();
    void build_header(QBoxLayout* root);
    void build_footer(QBoxLayout* root);
    void build_main(QBoxLayout* root);
    void fit_control_bar();
    std::pair<QSlider*, QLabel*> add_slider(
        QBoxLayout* row, const QString& caption, int lo, int hi, int initial);
    void add_gap(QBoxLayout* row, int width = 16);
    QLineEdit* add_entry(QBoxLayout* row, const QString& text);

    void on_canvas_resize();
    void on_selection_start(QPointF point);
    void on_selection_drag(QPointF point);
    void on_selection_end(QPointF point);
    void propose_size_of_selection();
    std::optional<plumvera::CropBox> selected_crop_box() const;

    void on_slider(double value, QLabel* label);
    void open_image();
    void apply_proposed_offsets(const plumvera::ToneOffsets& offsets);
    void set_slider(QSlider* slider, QLabel* label, int value);
    void rebuild_working_image();
    void show_left(const cv::Mat& gray);
    void vectorize();
    void show_right(const cv::Mat& bitmap);
    void save_svg();

    // The one answer to "is an image open": the record holds the opened picture's gray levels
    // and its working image together, or neither.
    bool image_is_open() const { return !tone_source_.gray.empty(); }
    // The left pane's picture of a gray image: where it goes and the scaled copy. Changes no
    // field, though it first lets pending layout finish so that the canvas's size is current.
    std::pair<plumvera::Thumbnail, QImage> left_picture(const cv::Mat& gray);
    void place_left(const plumvera::Thumbnail& thumbnail, const QImage& picture);
    void set_status(const QString& text, const char* colour);
    void drop_selection();
    void clear_selection();
    void draw_outline(QPointF corner, QPointF opposite);
    // A canvas point held to the picture, where the selection's outline is drawn.
    QPointF on_picture(const plumvera::CanvasPoint& point) const;

    FileDialogs dialogs_;
    ImageWork image_work_;

    // The workspace record.
    // The opened picture's gray levels (its paper flattened where it needed it), kept for every
    // rebuild; empty until an image is open. The colours are never shown, so never kept.
    plumvera::ToneSource tone_source_;
    cv::Mat working_image_; // the working image
    std::string traced_document_; // the last traced document, without size
    std::optional<plumvera::CanvasPoint> selection_start_;
    std::optional<plumvera::CanvasPoint> selection_end_;
    std::optional<Canvas::ItemId> selection_outline_id_;
    plumvera::Point picture_offset_ { 0, 0 };
    plumvera::Size picture_size_ { 1, 1 };
    std::optional<Canvas::ItemId> canvas_hint_id_;
    // Where the dialogs start, within this run: the last photo opened; the photo the document was
    // traced from, and the folder the document was last saved in.
    QString photo_path_;
    QString traced_photo_path_;
    QString last_save_folder_;

    // The controls and panes.
    QPushButton* open_button_ = nullptr;
    QSlider* brightness_slider_ = nullptr;
    QLabel* brightness_value_ = nullptr;
    QSlider* contrast_slider_ = nullptr;
    QLabel* contrast_value_ = nullptr;
    QPushButton* vectorize_button_ = nullptr;
    QLineEdit* width_field_ = nullptr;
    QLineEdit* height_field_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QLabel* status_line_ = nullptr;
    Canvas* canvas_ = nullptr;
    QFrame* right_card_ = nullptr;
    QLabel* right_hint_ = nullptr;
    QGridLayout* right_layout_ = nullptr; // where show_right puts the picture
    std::vector<QLabel*> right_images_;
    cv::Mat right_bitmap_; // the traced bitmap the right card shows, fitted again on a resize
    QWidget* header_ = nullptr;
    QWidget* main_area_ = nullptr;
    QWidget* control_bar_ = nullptr;
    QHBoxLayout* control_row_one_ = nullptr; // the control bar's first row
    QWidget* control_row_two_ = nullptr; // the band the output controls move to on a narrow window
    QWidget* output_controls_ = nullptr; // "Res.:", the two fields, "px", "Guardar SVG"
    int control_row_one_width_ = 0; // what row 1 needs to show all of its controls
    QWidget* footer_ = nullptr;
    QLabel* logo_ = nullptr;
};

// Slider positions are real numbers; the slider holds them in hundredths so that values such as
// 0.9 can be reached.
inline constexpr int SLIDER_STEPS_PER_UNIT = 100;
