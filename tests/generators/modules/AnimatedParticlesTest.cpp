// The swarm's motion against values worked out by hand, with scripted
// random draws: friction, the pull to the centre, the pull between
// particles with its limit, the beat, the spin's damping, the separation of
// particles that share a coordinate, and the particle count's limits. Then
// the module's parameters and the shipped swarm file.
#include "generators/modules/AnimatedParticles.h"
#include "generators/modules/ParticleSwarm.h"

#include "tests/generators/GeneratorFileFixture.h"
#include "tests/generators/modules/ShippedGeneratorText.h"
#include "core/Rand15.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives StepSwarm on small vectors of particles, which it changes in place, and compares the
// result with hand-computed motion. The random source is shared state: a test scripts or seeds it
// before it calls the code that draws, because the expected numbers depend on the order in which
// draws are taken. Particle builds the inputs, ExpectMotion compares them with rows of this
// struct, and a further Rand15 call after a step shows how far the script has been used. The last
// two tests work through the file fixture instead, whose trace records what parameter parsing and
// file loading write to the log.
struct Expected {
    float position[3], velocity[3], angularVelocity, angle;
};

// Only the position is required; velocity, spin and angle default to 0, so a short call describes
// a particle at rest.
ParticleMotion Particle(float x, float y, float z, float vx = 0, float vy = 0, float vz = 0, float spin = 0,
                        float angle = 0)
{
    ParticleMotion p;
    p.position[0] = x, p.position[1] = y, p.position[2] = z;
    p.velocity[0] = vx, p.velocity[1] = vy, p.velocity[2] = vz;
    p.angularVelocity = spin;
    p.angle = angle;
    return p;
}

void ExpectMotion(const std::vector<ParticleMotion>& actual, const std::vector<Expected>& expected)
{
    // The loop indexes both vectors by the same i, so a size mismatch has to end the helper here.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("particle " + std::to_string(i));
        for (int c = 0; c < 3; ++c) {
            // The expected figures are rounded decimals of float arithmetic, so they are compared
            // within 2e-5 and not for equality.
            EXPECT_NEAR(actual[i].position[c], expected[i].position[c], 2e-5f) << "axis " << c;
            EXPECT_NEAR(actual[i].velocity[c], expected[i].velocity[c], 2e-5f) << "axis " << c;
        }
        EXPECT_NEAR(actual[i].angularVelocity, expected[i].angularVelocity, 2e-5f);
        EXPECT_NEAR(actual[i].angle, expected[i].angle, 2e-5f);
    }
}

struct ParticleSwarmTest : testing::Test {
    // The script lives outside the fixture and would otherwise go on feeding its numbers to
    // whichever test runs next. An empty script ends it.
    void TearDown() override { ScriptRand15({}); }
};

TEST_F(ParticleSwarmTest, OneStepOfTwoAndOfThreeParticlesGivesTheWorkedValues)
{
    // Particle 0 sits on x = 0, so its pull there takes a draw (99); the two
    // share y, so particle 1 moves up by a draw (1000) and the pull on y hits
    // its limit of 10. The last script value is the next draw's.
    ScriptRand15({99, 1000, 7777});
    std::vector<ParticleMotion> two = {Particle(0, 0.25f, -0.125f, 0.5f, 0, -0.25f, 2, 10),
                                       Particle(0.5f, 0.25f, 0.375f, 0, 0, 0, -1, 0)};
    SwarmStep step;
    step.f = 2, step.pulse = 0.6f, step.count = 2, step.repulsion = 1, step.maxRotationSpeed = 1;
    StepSwarm(two.data(), two.size(), step);
    // A particle moves by its new velocity times f: on y, particle 0 goes from 0.25 to 0.25 +
    // 1.995 * 2 = 4.24. That 1.995 is 2 from the limited pull less 0.005 from the pull to the
    // centre. Angles advance by spin times f times the rotation speed: 10 + 3.1 * 2 * 1 = 16.2.
    ExpectMotion(two, {{{1.04422413f, 4.24f, -0.522111456f}, {0.522112067f, 1.995f, -0.198555728f}, 3.1f, 16.2f},
                       {{0.4f, -3.75970673f, 0.28f}, {-0.05f, -2.00500611f, -0.0475f}, -2.1f, -4.2f}});
    // Draws come off the script in order, so a step that took fewer than two would leave 99 or
    // 1000 to be returned here.
    EXPECT_EQ(Rand15(), 7777);

    // No coordinate is 0 and none is shared: no draw at all. A negative
    // repulsion pushes apart; the rotation speed scales the angle's step.
    ScriptRand15({4242});
    std::vector<ParticleMotion> three = {Particle(0.1f, 0.2f, 0.3f, 0.1f, -0.2f, 0.05f),
                                         Particle(-0.2f, 0.4f, -0.1f),
                                         Particle(0.3f, -0.3f, 0.2f, -1, 2, 0.5f, 10, 5)};
    step.f = 1.5f, step.pulse = 0.3f, step.count = 3, step.repulsion = -2, step.maxRotationSpeed = 0.5f;
    StepSwarm(three.data(), three.size(), step);
    // With a rotation speed of 0.5 the last particle's angle becomes 5 + 7.925 * 1.5 * 0.5 =
    // 10.94375, half the step its spin alone would give. Its x still follows velocity times f: 0.3
    // - 0.927953463 * 1.5 = -1.09193.
    ExpectMotion(three,
                 {{{0.212930195f, -0.12986039f, 0.550840097f}, {0.0752867966f, -0.219906927f, 0.167226732f}, 3.675f,
                   2.75625f},
                  {{-0.2755f, 0.487428571f, -0.18525f}, {-0.0503333333f, 0.0582857143f, -0.0568333333f}, -1.675f,
                   -1.25625f},
                  {{-1.09193019f, 2.63568182f, 0.840590097f}, {-0.927953463f, 1.95712121f, 0.427060065f}, 7.925f,
                   10.94375f}});
    EXPECT_EQ(Rand15(), 4242);
}

TEST_F(ParticleSwarmTest, AFrameOfNoTimeOnlySeparatesAndABeatStopsEveryParticle)
{
    // Particles 0 and 1 share x = 0.3 and no other coordinate coincides, so one separation is due.
    // No coordinate is 0 either, so the pull to the centre takes no draw.
    const std::vector<ParticleMotion> start = {Particle(0.3f, 0.1f, -0.2f, 1, -2, 0.5f, 12, 30),
                                               Particle(0.3f, -0.4f, 0.2f, -3, 0.25f, 4, -7, -45),
                                               Particle(-0.1f, 0.2f, 0.4f, 0, 0, 0, 0, 90)};
    ScriptRand15({500});
    std::vector<ParticleMotion> still = start;
    SwarmStep step;
    // With f at 0 friction, forces and movement all scale to nothing, which is why velocity, spin
    // and angle can be compared exactly below.
    step.f = 0, step.count = 3;
    StepSwarm(still.data(), still.size(), step);
    for (std::size_t i = 0; i < start.size(); ++i) {
        SCOPED_TRACE("particle " + std::to_string(i));
        for (int c = 0; c < 3; ++c) {
            // The later particle of the pair is the one that moves. The step uses the draw plus
            // one, so even a draw of 0 separates: here 501 * 0.01 / 32767, about 0.00015.
            const float moved = i == 1 && c == 0 ? 0.3f + 501 * 0.01f / 32767 : start[i].position[c];
            EXPECT_FLOAT_EQ(still[i].position[c], moved);
            EXPECT_EQ(still[i].velocity[c], start[i].velocity[c]);
        }
        EXPECT_EQ(still[i].angularVelocity, start[i].angularVelocity);
        EXPECT_EQ(still[i].angle, start[i].angle);
    }

    std::vector<ParticleMotion> beaten = start;
    // The step keeps its count of 3 from above. The script is not refilled, so the expected
    // positions rely on its last value, 500, being drawn again for the same separation.
    step.f = 1.5f, step.beat = true;
    StepSwarm(beaten.data(), beaten.size(), step);
    for (std::size_t i = 0; i < start.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(beaten[i].velocity[c], 0.0f);
            // f is 1.5 here, yet the positions match those of the frame without time: the beat
            // clears the velocity before it can move a particle.
            EXPECT_FLOAT_EQ(beaten[i].position[c], still[i].position[c]);
        }
}

TEST_F(ParticleSwarmTest, RandomStepsStayInsideTheCubeWithBoundedSpin)
{
    // A fixed seed makes the 10000 frames repeatable, so the frame number in a failure message
    // leads back to the same state.
    SeedRand15(2024);
    std::vector<ParticleMotion> swarm;
    for (std::size_t i = 0; i < 24; ++i)
        swarm.push_back(PlaceSwarmParticle(i, 0));
    for (int frame = 0; frame < 10000; ++frame) {
        SwarmStep step;
        // Inputs cover f from 0 to 7.96 in steps of 0.04, a pulse from 0 to 1, repulsion from -100
        // to 100 with either sign, and a beat in about one frame of 50. Frames with f = 0 are
        // therefore part of the run.
        step.f = float(Rand15() % 200) / 25.0f;
        step.pulse = float(Rand15()) / 32767.0f;
        step.count = 24;
        step.repulsion = float(Rand15() % 2001 - 1000) / 10.0f;
        step.maxRotationSpeed = 3;
        step.beat = Rand15() % 50 == 0;
        StepSwarm(swarm.data(), swarm.size(), step);
        for (const ParticleMotion& p : swarm) {
            for (int c = 0; c < 3; ++c) {
                // Asserts end the test at the first frame out of range; later frames start from
                // that state and would only repeat the failure.
                ASSERT_GE(p.position[c], -10.0f) << "frame " << frame;
                ASSERT_LE(p.position[c], 10.0f) << "frame " << frame;
                ASSERT_LE(std::fabs(p.velocity[c]), 5.0f) << "frame " << frame;
            }
            ASSERT_LE(std::fabs(p.angularVelocity), 40.0f) << "frame " << frame;
        }
    }
}

TEST_F(ParticleSwarmTest, TwoParticlesOnTheCubesFaceStillSeparate)
{
    // Near 10 the smallest random step is below half a float step: the
    // coordinate takes the next float up instead, after one draw.
    ScriptRand15({0, 12345});
    // Floats near 10 are about 9.5e-7 apart, while a draw of 0 asks for 0.01 / 32767, about
    // 3.1e-7. The sum rounds back to 10, and a distance of 0 would remain between the two.
    std::vector<ParticleMotion> pair = {Particle(10, 1, 2), Particle(10, -1, -2)};
    SwarmStep step;
    step.f = 1, step.count = 2;
    StepSwarm(pair.data(), pair.size(), step);
    EXPECT_EQ(Rand15(), 12345);
    // Each pulled towards the other along x at the force's limit.
    EXPECT_GT(pair[0].velocity[0], 0.0f);
    // Particle 1 is the one moved up, so it is pulled down and particle 0 up. For particle 0 the
    // pull to the centre points the other way and has to be outweighed.
    EXPECT_LT(pair[1].velocity[0], 0.0f);
    for (const ParticleMotion& p : pair)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(p.velocity[c]) && std::isfinite(p.position[c]));
}

TEST_F(ParticleSwarmTest, TheParticleCountIsTheCeilingWithinTheTable)
{
    // The value 0.01 gives one particle where truncation would give none; negative values end at 0
    // and large ones at 1024.
    const struct {
        float value;
        int particles;
    } cases[] = {{2.5f, 3}, {0, 0}, {-1, 0}, {2000, 1024}, {1024, 1024}, {0.01f, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(SwarmParticleCount(c.value), c.particles) << c.value;
}

TEST_F(ParticleSwarmTest, NewParticlesStartAtRestWithinHalfAUnitOfTheCentre)
{
    // Index 2 multiplies each draw by 3 before taking it modulo 256.
    ScriptRand15({100, 0, 255});
    const ParticleMotion p = PlaceSwarmParticle(2, 15);
    // 300 modulo 256 is 44, giving (44 / 128 - 1) * 0.5 = -0.328125. Remainders run from 0 to 255,
    // so a coordinate lies between -0.5 and 0.49609375, and the upper half unit is never quite
    // reached.
    EXPECT_FLOAT_EQ(p.position[0], (float(300 % 256) / 128 - 1) * 0.5f);
    EXPECT_FLOAT_EQ(p.position[1], -0.5f);
    EXPECT_FLOAT_EQ(p.position[2], (float(765 % 256) / 128 - 1) * 0.5f);
    EXPECT_EQ(p.angle, 15.0f);
    EXPECT_EQ(p.angularVelocity, 0.0f);
    for (float v : p.velocity)
        EXPECT_EQ(v, 0.0f);
}

using AnimatedParticlesFileTest = GeneratorFileFixture;

TEST_F(AnimatedParticlesFileTest, ParametersTakeTheirWordsAndNumbers)
{
    const struct {
        const wchar_t* name;
        const wchar_t* value;
        bool answer;
    } cases[] = {
        {L"shape", L"donut", true},         {L"shape", L"Donut", false},       {L"shape", L"", false},
        {L"face_visibility", L"back", true}, {L"face_visibility", L"both", false},
        {L"mode", L"subtract", true},       {L"size", L"big", true},           {L"particles", L"2.5", true},
        {L"rotationAxis", L"1,0", true},    {L"texture", L"nothing", false},   {L"camera", L"nothing", false},
        {L"speed", L"1", false},            {L"", L"", false},
    };
    for (const auto& c : cases) {
        // Each case gets a new processor, so no answer depends on a value set by an earlier row.
        AnimatedParticlesProcessor processor;
        EXPECT_EQ(processor.SetParameter(c.name, c.value), c.answer)
            << wxString(c.name).utf8_str().data() << "=" << wxString(c.value).utf8_str().data();
    }
    // The refusals in the table are silent. An unknown copy mode does log, so it is tried
    // separately below.
    EXPECT_TRUE(trace->Lines().empty());

    AnimatedParticlesProcessor processor;
    EXPECT_TRUE(processor.SetParameter(L"shape", L"cylinder"));
    EXPECT_FALSE(processor.SetParameter(L"shape", L"cone"));
    EXPECT_TRUE(processor.SetParameter(L"face_visibility", L"front"));
    EXPECT_TRUE(processor.SetParameter(L"mode", L"maximum"));
    EXPECT_FALSE(processor.SetParameter(L"mode", L"screen"));
    // The refused "cone" and "screen" leave the earlier cylinder and maximum in place.
    EXPECT_EQ(processor.GetShape(), AnimatedParticlesProcessor::kCylinder);
    EXPECT_EQ(processor.GetFaceVisibility(), 0);
    EXPECT_EQ(processor.GetMode(), AnimatedParticlesProcessor::kMaximum);
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"Error: unknown copy mode screen"});
}

TEST_F(AnimatedParticlesFileTest, TheShippedSwarmLoadsWithoutALogLine)
{
    const std::string text = ShippedGeneratorText("pulse_swarm.xml");
    // An empty text would mean the shipped file was not found, which should not be mistaken for a
    // parsing failure.
    ASSERT_FALSE(text.empty());
    Write("pulse_swarm.xml", text);
    EXPECT_NE(Read("pulse_swarm.xml"), nullptr);
    EXPECT_TRUE(trace->Lines().empty());
}

} // namespace
