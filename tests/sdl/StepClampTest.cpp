// A real stall must not let a fast block pass through the body under it.

#include "platform/core/Clock.h"
#include "platform/core/Collider.h"
#include "platform/core/Component.h"
#include "tests/sdl/WindowFixture.h"

namespace kf::test {
namespace {

class Faller : public Component {
  public:
    static constexpr float SPEED = 20.0f;  // units a second: a 0.5 s step would be 10 units
    bool landed = false;
    int contacts = 0;
    void Update() override {
        if (landed) return;
        Vec3 p = Obj().LocalPosition();
        p.y -= SPEED * Time::DeltaTime();
        Obj().SetLocalPosition(p);
    }
    void OnTriggerEnter(Object&) override {
        landed = true;
        ++contacts;
    }
};

constexpr const char* FIELD = R"({"objects": [
  {"name": "Cam", "position": [0, 0], "components": [{"type": "Camera", "halfHeight": 6}]},
  {"name": "Floor", "position": [0, 0], "size": [10, 1],
   "components": [{"type": "Image"}, {"type": "Collider", "size": [10, 1], "trigger": false}]},
  {"name": "Block", "position": [0, 3], "size": [1, 1],
   "components": [{"type": "Image"}, {"type": "Collider", "size": [1, 1]}]}
]})";

TEST_F(WindowTest, AStalledFrameDoesNotLetAFastBlockTunnelThroughTheFloor) {
    ASSERT_NO_FATAL_FAILURE(Open(FIELD));
    Object* block = engine->Find("Block");
    auto& faller = block->AddComponent<Faller>();
    front->RunOneFrame();
    SDL_Delay(500);  // the window was dragged, the disk was slow
    front->RunOneFrame();
    for (int i = 0; i < 30 && !faller.landed; ++i)
        front->RunOneFrame();
    EXPECT_TRUE(faller.landed) << "the block is at y " << block->Position().y;
    EXPECT_EQ(faller.contacts, 1);
    EXPECT_GT(block->Position().y, 0.0f) << "it stopped on the floor, not under it";
}

}  // namespace
}  // namespace kf::test
