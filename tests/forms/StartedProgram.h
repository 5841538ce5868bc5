// A fixture for the window tests: the four windows created as start-up creates them, in a
// temporary working directory holding the test's "Lambda.txt", under Russian regional settings,
// with every box recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "About.h"
#include "Analysis.h"
#include "Application.h"
#include "CountWin.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "MainWin.h"
#include "RandomNumbersSelect.h"
#include "StartUp.h"
#include "Titles.h"

// The captions of the installation, as code page 1251 bytes.
inline std::string InstalledLambdaFile()
{
    return Utf8ToCp1251("Интенсивность входящего потока\r\nИнтенсивность обслуживания\r\n");
}

inline const NumericLocale kRussianSettings{"ru_RU.UTF-8", ","};
inline const NumericLocale kAmericanSettings{"en_US.UTF-8", "."};

// Records every box, and whether the parameters window was on screen when it came up.
class BoxRecorder : public RecordingPresenter {
public:
    void Show(const ShownBox& box) override
    {
        mainVisible.push_back(MainForm && MainForm->isVisible());
        RecordingPresenter::Show(box);
    }
    std::vector<bool> mainVisible;
};

class StartedProgram : public ::testing::Test {
public:
    // Runs the gesture once the modal window has come up, then closes whatever modal window is
    // still open, so that a modal showing always returns.
    static void WhenModal(std::function<void(QWidget* modal)> gesture)
    {
        QTimer::singleShot(0, [gesture = std::move(gesture)] {
            QWidget* modal = QApplication::activeModalWidget();
            gesture(modal);
            if (QWidget* still = QApplication::activeModalWidget())
                QTimer::singleShot(0, still, [still] { still->close(); });
        });
    }

protected:
    void SetUp() override
    {
        ASSERT_NE(Application, nullptr);
        ASSERT_TRUE(workDir_.isValid());
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(workDir_.path());
        UseRegionalSettings(kRussianSettings);
        SetPresenter(&boxes);
    }

    void TearDown() override
    {
        Application->ReleaseForms();
        TAnalysisForm::ForgetChoices();
        MainForm = nullptr;
        CountingForm = nullptr;
        RndNumbers = nullptr;
        AboutWin = nullptr;
        SetPresenter(nullptr);
        UseRegionalSettings(kRussianSettings);
        QDir::setCurrent(previousDir_);
    }

    // Writes "Lambda.txt" (none at all for nothing) and creates the windows in start-up's order.
    void Start(const std::optional<std::string>& lambdaFile = InstalledLambdaFile())
    {
        if (lambdaFile) {
            QFile file(QDir(workDir_.path()).filePath("Lambda.txt"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(lambdaFile->data(), static_cast<qint64>(lambdaFile->size()));
        }
        CreateTheWindows();
    }

    // Shows the parameters window and makes it the active window, as Run does at first.
    void ShowMain()
    {
        MainForm->show();
        QApplication::setActiveWindow(MainForm);
        QApplication::processEvents();
    }

    // The regional settings as the C library would resolve them, without needing them
    // installed; a change is announced as the system announces one.
    static void UseRegionalSettings(const NumericLocale& locale)
    {
        FollowRegionalSettings([locale] { return locale; });
        QEvent announcement(QEvent::LocaleChange);
        QCoreApplication::sendEvent(Application, &announcement);
    }

    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> texts;
        for (const ShownBox& box : boxes.shown)
            texts.push_back(box.text);
        return texts;
    }

    BoxRecorder boxes;
    QTemporaryDir workDir_;

private:
    QString previousDir_;
};
