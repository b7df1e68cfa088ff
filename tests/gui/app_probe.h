#pragma once

#include "app/app.h"
#include "app/control_bar.h"
#include "document/svg_document.h"
#include "preview/left_pane.h"
#include "preview/right_pane.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <deque>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// The tests' view into the window: its widgets found by their object names, the record and the
// panes' state through their public interfaces.
struct AppProbe
{
    // Not owned: the window must outlive the probe, which holds no state of its own and can be
    // made as a temporary for a single query.
    App& app;

    template <typename Widget> Widget* named(const char* name) const
    {
        // The search goes through all descendants and needs both name and type to match, so a
        // widget of another class under the same name counts as not found.
        auto* widget = app.findChild<Widget*>(QString::fromUtf8(name));
        // Throwing here fails the test with the missing name instead of crashing later on a null
        // pointer.
        if (!widget)
            throw std::logic_error(std::string("the window has no widget named ") + name);
        return widget;
    }

    // The actions as the user starts them: a click on the button.
    void open_image() { QTest::mouseClick(open_button(), Qt::LeftButton); }
    void vectorize() { QTest::mouseClick(vectorize_button(), Qt::LeftButton); }
    void save_svg() { QTest::mouseClick(save_button(), Qt::LeftButton); }
    void move_slider(QSlider* slider, double position)
    {
        // The cast drops any fraction of a step, towards zero.
        slider->setValue(static_cast<int>(position * SLIDER_STEPS_PER_UNIT));
    }

    QPushButton* open_button() const { return named<QPushButton>("btn_open"); }
    QPushButton* vectorize_button() const { return named<QPushButton>("btn_vec"); }
    QPushButton* save_button() const { return named<QPushButton>("btn_save"); }
    QSlider* brightness_slider() const { return named<QSlider>("sl_bright"); }
    QSlider* contrast_slider() const { return named<QSlider>("sl_contrast"); }
    QLabel* brightness_value() const { return named<QLabel>("lbl_bright"); }
    QLabel* contrast_value() const { return named<QLabel>("lbl_contrast"); }
    QLineEdit* width_field() const { return named<QLineEdit>("ent_w"); }
    QLineEdit* height_field() const { return named<QLineEdit>("ent_h"); }
    QLabel* status_line() const { return named<QLabel>("status"); }
    // The left pane's drawing area, where the pointer selects.
    PictureView* canvas() const { return named<PictureView>("canvas"); }
    QFrame* right_card() const { return named<QFrame>("right_card"); }
    QLabel* right_hint() const { return named<QLabel>("right_hint"); }
    QWidget* header() const { return named<QWidget>("header"); }
    QWidget* main_area() const { return named<QWidget>("main_area"); }
    QWidget* control_bar() const { return named<QWidget>("control_bar"); }
    QWidget* footer() const { return named<QWidget>("footer"); }
    QLabel* logo() const { return named<QLabel>("logo"); }
    // The pictures the right pane shows: its one picture label, once it shows a trace.
    std::vector<QLabel*> right_images() const
    {
        QLabel* picture = app.right_pane().picture();
        if (picture->isHidden())
            return {};
        return { picture };
    }

    const cv::Mat& working_image() const { return app.workbench().working_image(); }
    const plumvera::ToneSource& tone_source() const { return app.workbench().tone_source(); }
    // The last trace's polygons and the area it covers; none until the first trace.
    std::vector<std::vector<cv::Point>> traced_polygons() const
    {
        const auto& traced = app.workbench().traced();
        return traced ? traced->polygons : std::vector<std::vector<cv::Point>>();
    }
    cv::Size traced_area() const
    {
        const auto& traced = app.workbench().traced();
        return traced ? traced->bitmap.size() : cv::Size();
    }
    // What a save of the last trace at this size writes.
    std::string document_file(int width, int height) const
    {
        return plumvera::with_platform_line_endings(
            plumvera::svg_document(traced_polygons(), traced_area(), { width, height }));
    }
    // The selection kept or being dragged, in picture pixels, and its outline as drawn.
    const auto& selection() const { return app.left_pane().selection(); }
    const std::optional<QRectF>& selection_outline() const
    {
        return app.left_pane().view()->outline();
    }
    bool shows_canvas_hint() const { return app.left_pane().view()->shows_hint(); }
    plumvera::Point picture_offset() const { return app.left_pane().picture_place().offset; }
    plumvera::Size picture_size() const { return app.left_pane().picture_place().size; }
    std::optional<plumvera::CropBox> crop_box() const { return app.left_pane().crop_box(); }

    QColor status_colour() const { return status_line()->palette().color(QPalette::WindowText); }
};

// The library's image work, with hooks a test sets: a watcher run before each step, or a
// working image that fails as a full memory would.
struct ScriptedImageWork
{
    // Stays in force until a test resets it, so every working image asked for meanwhile fails.
    bool fail_working_image = false;
    std::function<void()> before_working_image;
    // A hook that throws takes the place of the trace: the exception leaves before the real one
    // starts.
    std::function<void()> before_trace;

    plumvera::ImageWork work()
    {
        return {
            [this](const plumvera::ToneSource& source, int brightness, int contrast) {
                // The hook comes before the failure check, so it also sees the calls that are
                // about to fail.
                if (before_working_image)
                    before_working_image();
                if (fail_working_image)
                    throw std::bad_alloc();
                return plumvera::working_image(source, brightness, contrast);
            },
            [this](const cv::Mat& working, const std::optional<plumvera::CropBox>& box) {
                if (before_trace)
                    before_trace();
                return plumvera::trace(working, box);
            },
        };
    }
};

// File dialogs that answer from a script and record what they were asked.
struct ScriptedDialogs
{
    std::deque<QString> open_answers;
    std::deque<QString> save_answers;
    std::deque<QString> save_filters; // the filter each save answer is chosen under
    std::vector<FileDialogRequest> open_requests;
    std::vector<FileDialogRequest> save_requests;

    FileDialogs dialogs()
    {
        return {
            [this](QWidget*, const FileDialogRequest& request) {
                open_requests.push_back(request);
                return next(open_answers);
            },
            [this](QWidget*, const FileDialogRequest& request) {
                save_requests.push_back(request);
                // The filter scripted for this answer, or the dialog's first.
                QString filter = next(save_filters);
                if (filter.isEmpty() && !request.filters.isEmpty())
                    filter = request.filters.constFirst();
                return SaveChoice { next(save_answers), filter };
            },
        };
    }

private:
    static QString next(std::deque<QString>& answers)
    {
        // With the script used up the dialog acts as cancelled, giving a null string: answers "a"
        // and "b" serve two dialogs, and a third gets nothing.
        if (answers.empty())
            return {};
        // Copied before the pop, which destroys the element in the queue.
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
