#pragma once

#include "app/file_dialogs.h"
#include "core/geometry.h"
#include "workspace/workbench.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <variant>

class ControlBar;
class LeftPane;
class QAction;
class QBoxLayout;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class RightPane;
struct Status;

// The main window. Its workbench holds the record of the photo being worked on and carries out
// the actions (open, a slider's move, vectorize, save, copy, paste); the window asks for them as
// its parts ask, and shows what they came to: the left pane (the working image and the selection),
// the right pane (the traced bitmap) and the control bar with its status line.
class App : public QWidget
{
public:
    explicit App(FileDialogs dialogs = native_file_dialogs(),
        plumvera::ImageWork work = plumvera::library_image_work(), QWidget* parent = nullptr);

    // Opens an image file as the Open action does after its dialog; false when it cannot be read,
    // in which case nothing has changed.
    bool open_file(const QString& path);

    // The record, as it stands.
    const plumvera::Workbench& workbench() const { return workbench_; }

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
    // The window's actions, each with its keys and its one enabled state, which the buttons share.
    void build_actions();
    QAction* add_action(const QList<QKeySequence>& keys, void (App::*handler)());

    // The actions, as the parts ask for them.
    void open_image();
    void rebuild_working_image();
    // The sliders moved to the offsets proposed for the signature's box, the picture rebuilt.
    void propose_offsets_for_signature(const plumvera::CropBox& box);
    void vectorize();
    void save_svg();
    void copy_trace();
    void paste_picture();
    // Save and copy, which take the last trace: enabled and disabled together.
    void allow_trace_output(bool allowed);
    // Shows a photo read for opening, or why it could not be: false then, with nothing changed.
    bool show_opened(
        std::variant<plumvera::OpenedPhoto, plumvera::OpenFailure> read, const QString& name);
    // True when the last trace is of what the window shows, tracing again first where the photo,
    // the selection or the sliders moved on; false, with the reason shown, when that fails.
    bool trace_is_of_what_is_shown();
    // The fields' size for a save or a copy of the trace of what the window shows, tracing again
    // first when the photo, the offsets or the selection moved on; none (the status line says
    // why) when there is no trace, the size is not whole numbers or the new trace failed.
    std::optional<plumvera::OutputSize> output_size_of_what_is_shown();
    // Traces what the left pane shows (the working image, within the selection) and shows the
    // bitmap on the right; false, with the reason on the status line, when that fails.
    bool trace_what_is_shown();
    void drop_selection();
    void refuse_signature_box();
    // The output size the fields propose: the selection's, or the whole image's.
    void propose_output_size(const std::optional<plumvera::CropBox>& selection);
    void show_status(const Status& status);

    FileDialogs dialogs_;
    plumvera::Workbench workbench_;

    QWidget* header_ = nullptr;
    QLabel* logo_ = nullptr;
    QWidget* main_area_ = nullptr;
    LeftPane* left_pane_ = nullptr;
    RightPane* right_pane_ = nullptr;
    ControlBar* control_bar_ = nullptr;
    QWidget* footer_ = nullptr;

    // The actions whose enabled state changes: vectorize once a photo is open, save and copy once
    // it has been traced. Open, paste and Esc's drop of the selection are always enabled.
    QAction* vectorize_action_ = nullptr;
    QAction* save_action_ = nullptr;
    QAction* copy_action_ = nullptr;
};
