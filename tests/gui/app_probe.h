#pragma once

#include "app/app.h"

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

// The tests' view into the window: its widgets found by their object names, and through the
// friend declaration the workspace record, which no widget shows.
struct AppProbe
{
    App& app;

    template <typename Widget> Widget* named(const char* name) const
    {
        auto* widget = app.findChild<Widget*>(QString::fromUtf8(name));
        if (!widget)
            throw std::logic_error(std::string("the window has no widget named ") + name);
        return widget;
    }

    // The actions as the user starts them: a click on the button.
    void open_image() { QTest::mouseClick(btn_open(), Qt::LeftButton); }
    void vectorize() { QTest::mouseClick(btn_vec(), Qt::LeftButton); }
    void save_svg() { QTest::mouseClick(btn_save(), Qt::LeftButton); }
    void move_slider(QSlider* slider, double position)
    {
        slider->setValue(static_cast<int>(position * SLIDER_STEPS_PER_UNIT));
    }

    QPushButton* btn_open() const { return named<QPushButton>("btn_open"); }
    QPushButton* btn_vec() const { return named<QPushButton>("btn_vec"); }
    QPushButton* btn_save() const { return named<QPushButton>("btn_save"); }
    QSlider* sl_bright() const { return named<QSlider>("sl_bright"); }
    QSlider* sl_contrast() const { return named<QSlider>("sl_contrast"); }
    QLabel* lbl_bright() const { return named<QLabel>("lbl_bright"); }
    QLabel* lbl_contrast() const { return named<QLabel>("lbl_contrast"); }
    QLineEdit* ent_w() const { return named<QLineEdit>("ent_w"); }
    QLineEdit* ent_h() const { return named<QLineEdit>("ent_h"); }
    QLabel* status() const { return named<QLabel>("status"); }
    Canvas* canvas() const { return named<Canvas>("canvas"); }
    QFrame* right_card() const { return named<QFrame>("right_card"); }
    QLabel* right_hint() const { return named<QLabel>("right_hint"); }
    QWidget* header() const { return named<QWidget>("header"); }
    QWidget* main_area() const { return named<QWidget>("main_area"); }
    QWidget* control_bar() const { return named<QWidget>("control_bar"); }
    QWidget* footer() const { return named<QWidget>("footer"); }
    QLabel* logo() const { return named<QLabel>("logo"); }
    // The pictures show_right put on the right card.
    std::vector<QLabel*> right_images() const
    {
        std::vector<QLabel*> images;
        for (QLabel* label : right_card()->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                images.push_back(label);
        return images;
    }

    const cv::Mat& mono_image() const { return app.working_image_; }
    const plumvera::ToneSource& tone_source() const { return app.tone_source_; }
    const std::string& svg_str() const { return app.traced_document_; }
    const auto& rect_start() const { return app.selection_start_; }
    const auto& rect_end() const { return app.selection_end_; }
    const auto& rect_id() const { return app.selection_outline_id_; }
    const auto& canvas_hint_id() const { return app.canvas_hint_id_; }
    plumvera::Point thumb_offset() const { return app.picture_offset_; }
    plumvera::Size thumb_size() const { return app.picture_size_; }
    std::optional<plumvera::CropBox> crop() const { return app.selected_crop_box(); }

    QColor status_colour() const { return status()->palette().color(QPalette::WindowText); }
};

// The library's image work, with hooks a test sets: a watcher run before each step, or a
// working image that fails as a full memory would.
struct ScriptedImageWork
{
    bool fail_working_image = false;
    std::function<void()> before_working_image;
    std::function<void()> before_trace;

    ImageWork work()
    {
        return {
            [this](const plumvera::ToneSource& source, int brightness, int contrast) {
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
                return next(save_answers);
            },
        };
    }

private:
    static QString next(std::deque<QString>& answers)
    {
        if (answers.empty())
            return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
