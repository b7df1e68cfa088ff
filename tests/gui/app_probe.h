#pragma once

#include "app/app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <deque>
#include <functional>
#include <new>
#include <vector>

// The tests' view into the window's private record and controls.
struct AppProbe
{
    App& app;

    // The actions as the user starts them: a click on the button.
    void open_image() { QTest::mouseClick(app._btn_open, Qt::LeftButton); }
    void vectorize() { QTest::mouseClick(app._btn_vec, Qt::LeftButton); }
    void save_svg() { QTest::mouseClick(app._btn_save, Qt::LeftButton); }
    void move_slider(QSlider* slider, double position)
    {
        slider->setValue(static_cast<int>(position * SLIDER_STEPS_PER_UNIT));
    }

    QPushButton* btn_open() const { return app._btn_open; }
    QPushButton* btn_vec() const { return app._btn_vec; }
    QPushButton* btn_save() const { return app._btn_save; }
    QSlider* sl_bright() const { return app._sl_bright; }
    QSlider* sl_contrast() const { return app._sl_contrast; }
    QLabel* lbl_bright() const { return app._lbl_bright; }
    QLabel* lbl_contrast() const { return app._lbl_contrast; }
    QLineEdit* ent_w() const { return app._ent_w; }
    QLineEdit* ent_h() const { return app._ent_h; }
    QLabel* status() const { return app._status; }
    Canvas* canvas() const { return app._canvas; }
    QFrame* right_card() const { return app._right_card; }
    QLabel* right_hint() const { return app._right_hint; }
    const std::vector<QLabel*>& right_images() const { return app._right_images; }
    QWidget* header() const { return app._header; }
    QWidget* main_area() const { return app._main_area; }
    QWidget* control_bar() const { return app._control_bar; }
    QWidget* footer() const { return app._footer; }
    QLabel* logo() const { return app._logo; }

    const cv::Mat& orig_image() const { return app._orig_image; }
    const cv::Mat& mono_image() const { return app._mono_image; }
    const std::string& svg_str() const { return app._svg_str; }
    const auto& rect_start() const { return app._rect_start; }
    const auto& rect_end() const { return app._rect_end; }
    const auto& rect_id() const { return app._rect_id; }
    const auto& canvas_hint_id() const { return app._canvas_hint_id; }
    plumvera::Point thumb_offset() const { return app._thumb_offset; }
    plumvera::Size thumb_size() const { return app._thumb_size; }
    std::optional<plumvera::CropBox> crop() const { return app._canvas_to_image_crop(); }

    // The next builds of the working image fail as a full memory would.
    void fail_working_image()
    {
        app._make_working_image
            = [](const plumvera::ToneSource&, int, int) -> cv::Mat { throw std::bad_alloc(); };
    }

    // Runs watch() in place of each trace, before tracing as the program does.
    void watch_trace(std::function<void()> watch)
    {
        app._trace = [watch](const cv::Mat& working, const std::optional<plumvera::CropBox>& box) {
            watch();
            return plumvera::trace(working, box);
        };
    }
    void watch_working_image(std::function<void()> watch)
    {
        app._make_working_image
            = [watch](const plumvera::ToneSource& source, int brightness, int contrast) {
                  watch();
                  return plumvera::working_image(source, brightness, contrast);
              };
    }

    QColor status_colour() const { return app._status->palette().color(QPalette::WindowText); }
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
