/*
 * Gives each GUI test a fresh, shown window whose file dialogs are answered from lists and whose
 * files live in a temporary folder. A test makes a picture with photo(), hands it to open(), and
 * then reads or drives the window through probe(). The answer to a dialog has to be queued before
 * the action that asks for it, which open() and save_as() do.
 */
#pragma once

#include "app_probe.h"
#include "file_util.h"
#include "synthetic_images.h"
#include "temp_dir.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <memory>

// While alive, the process works in another folder: the window looks for its logo there too.
class WorkingFolder
{
public:
    // The old folder is saved in the initializer, before the body switches, so that the destructor
    // can go back to it.
    explicit WorkingFolder(const std::filesystem::path& folder)
        : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(saved_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path saved_;
};

// A shown window with scripted dialogs and a folder for its files.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<App>(dialogs.dialogs(), image_work.work());
        app->show();
        QCoreApplication::processEvents();
    }

    AppProbe probe() { return { *app }; }

    QString photo(const std::string& name, int width = 300, int height = 200, unsigned seed = 1)
    {
        cv::Mat bgr;
        // The synthetic photo comes in RGB order, while cv::imwrite expects BGR; without the swap
        // red and blue would change places in the file.
        cv::cvtColor(
            plumvera::testing::signature_photo(width, height, seed), bgr, cv::COLOR_RGB2BGR);
        const auto file = folder / name;
        cv::imwrite(file.string(), bgr);
        return QString::fromStdString(file.string());
    }

    QString path(const std::string& name) const
    {
        return QString::fromStdString((folder / name).string());
    }

    void open(const QString& file)
    {
        dialogs.open_answers.push_back(file);
        probe().open_image();
    }

    void save_as(const QString& file)
    {
        dialogs.save_answers.push_back(file);
        probe().save_svg();
    }

    plumvera::testing::TempDir folder;
    ScriptedDialogs dialogs;
    ScriptedImageWork image_work;
    // Declared last and so destroyed first: the window goes while the dialogs and image work it
    // was built with still exist.
    std::unique_ptr<App> app;
};
