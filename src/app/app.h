#pragma once

#include "app/file_dialogs.h"
#include "app/image_work.h"
#include "processing/geometry.h"
#include "processing/tone_proposal.h"
#include "processing/working_image.h"

#include <QString>
#include <QWidget>

#include <opencv2/core.hpp>

#include <optional>
#include <string>

class ControlBar;
class LeftPane;
class QBoxLayout;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class RightPane;

// The main window. It holds the record of the image being worked on (its gray levels, its working
// image, the traced document and where the dialogs start) and carries out the four actions (open,
// a slider's move, vectorize, save), telling its parts what to show: the left pane (the working
// image and the selection), the right pane (the traced bitmap) and the control bar.
class App : public QWidget
{
public:
    explicit App(FileDialogs dialogs = native_file_dialogs(), ImageWork work = library_image_work(),
        QWidget* parent = nullptr);

    // Opens an image file as the Open action does after its dialog; false when it cannot be read,
    // in which case nothing has changed.
    bool open_file(const QString& path);

    // The record, as it stands. The opened picture's gray levels (its paper flattened where it
    // needed it) are kept for every rebuild; empty until an image is open. The colours are never
    // shown, so never kept.
    const plumvera::ToneSource& tone_source() const { return tone_source_; }
    const cv::Mat& working_image() const { return working_image_; }
    // The last traced document, without size; empty until the first trace.
    const std::string& traced_document() const { return traced_document_; }

    const LeftPane& left_pane() const { return *left_pane_; }
    const RightPane& right_pane() const { return *right_pane_; }
    const ControlBar& control_bar() const { return *control_bar_; }

protected:
    // A photo dropped on the window opens as Open does after its dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void set_window_icon();
    void build();
    void build_header(QBoxLayout* root);
    void build_footer(QBoxLayout* root);
    void build_main(QBoxLayout* root);
    void build_shortcuts();

    // The actions.
    void open_image();
    void rebuild_working_image();
    void vectorize();
    void save_svg();
    // Traces what the left pane shows (the working image, within the selection), shows the
    // bitmap on the right and keeps the document; false, with the reason on the status line, when
    // the picture holds too much ink to trace.
    bool trace_what_is_shown();
    void drop_selection();
    // The output size the fields propose: the selection's, or the whole image's.
    void propose_output_size(const std::optional<plumvera::CropBox>& selection);

    // The one answer to "is an image open": the record holds the opened picture's gray levels
    // and its working image together, or neither.
    bool image_is_open() const { return !tone_source_.gray.empty(); }

    FileDialogs dialogs_;
    ImageWork image_work_;

    // What a trace was made of: the photo (counted by its opening), the offsets of its working
    // image and the selection. A document is saved only while these are what the window shows.
    struct TraceInputs
    {
        int photo_opening = 0;
        plumvera::ToneOffsets offsets;
        std::optional<plumvera::CropBox> box;
        bool operator==(const TraceInputs&) const = default;
    };
    TraceInputs shown_inputs() const;

    plumvera::ToneSource tone_source_;
    int photo_opening_ = 0; // counts the photos opened, so a reopened photo is a new one
    plumvera::ToneOffsets working_offsets_; // the offsets working_image_ was built at
    cv::Mat working_image_;
    std::string traced_document_;
    TraceInputs traced_inputs_;
    // Where the dialogs start, within this run: the last photo opened; the photo the document was
    // traced from, and the folder the document was last saved in.
    QString photo_path_;
    QString traced_photo_path_;
    QString last_save_folder_;

    QWidget* header_ = nullptr;
    QLabel* logo_ = nullptr;
    QWidget* main_area_ = nullptr;
    LeftPane* left_pane_ = nullptr;
    RightPane* right_pane_ = nullptr;
    ControlBar* control_bar_ = nullptr;
    QWidget* footer_ = nullptr;
};
