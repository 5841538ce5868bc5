// The scenes of smo-screenshots: each scene puts the program's windows into a state and saves
// pictures of them. A scene is one function in any .cpp of this folder, registered with
// SMO_SCENE(function); the scenes of Screenshots.cpp run first, then those of the other files
// in the order of their names, each file's in the order of registration. A scene leaves the
// windows as it found them.
#pragma once

#include <QString>
#include <functional>

class QWidget;

class SceneShooter {
public:
    explicit SceneShooter(QString folder) : folder_(std::move(folder)) {}
    // Lets pending events (layout, painting, posted messages) run.
    void Settle() const;
    // Shows the window when it is hidden, lets it settle and saves its picture as <name>.png.
    // Returns false (and says so on stderr) when the file cannot be written.
    bool Save(QWidget* window, const QString& name) const;
    // The same with a popup (a context menu) drawn over the window where it stands.
    bool SaveWithPopup(QWidget* window, QWidget* popup, const QString& name) const;
    // Runs the body with every modal box photographed as <name>.png instead of waiting for
    // the user; a second box in the same body gets <name>-2.png, and so on.
    void PhotographBoxes(const QString& name, const std::function<void()>& body) const;
    int Failures() const { return failures_; }
    const QString& Folder() const { return folder_; }

private:
    QString folder_;
    mutable int failures_ = 0;
};

using SceneFunction = void (*)(SceneShooter&);

struct SceneRegistration {
    SceneRegistration(const char* file, const char* name, SceneFunction function);
};

#define SMO_SCENE(function) \
    static const SceneRegistration function##Registration(__FILE__, #function, &function)
