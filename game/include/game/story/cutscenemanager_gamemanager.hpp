#pragma once
// The intro of each story level: the level's own animated camera takes over from the main camera
// until the skip gives the view and the controls back. The race levels count down during the
// intro and start their clock again at the skip.
#include "engine/engine.hpp"

class cutscenemanager_gamemanager : public eng::Behaviour {
  public:
    static inline eng::Ref<cutscenemanager_gamemanager> instance;

    eng::Ref<eng::GameObject> mainCamera;
    eng::Ref<eng::GameObject> bg_sound;
    eng::Ref<eng::GameObject> minimap;
    eng::Ref<eng::GameObject> gamePlay;
    eng::Ref<eng::GameObject> onscreneTrigger;
    eng::Ref<eng::GameObject> skip_button;
    eng::Ref<eng::GameObject> camera1;
    eng::Ref<eng::GameObject> fathertiger;
    eng::Ref<eng::GameObject> mothertiger;
    eng::Ref<eng::GameObject> camera2;
    eng::Ref<eng::GameObject> camera3;
    eng::Ref<eng::GameObject> image321;
    eng::Ref<eng::GameObject> camera4;
    eng::Ref<eng::GameObject> racetiger;
    eng::Ref<eng::GameObject> camera5;
    eng::Ref<eng::GameObject> camera6;
    eng::Ref<eng::GameObject> camera7;
    eng::Ref<eng::GameObject> camera8;
    eng::Ref<eng::GameObject> camera9;
    eng::Ref<eng::GameObject> tiger_1;
    eng::Ref<eng::GameObject> tiger_2;
    eng::Ref<eng::GameObject> camera_10;

    void awake() override;
    void start() override;

    void CameraManagers();
    void Skip_Button();

    const eng::MethodTable& methods() const override;

    // The intro camera object of a story level, empty for any other number.
    eng::Ref<eng::GameObject> intro_camera(int level) const;
};
