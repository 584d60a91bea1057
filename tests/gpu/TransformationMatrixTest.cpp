/*
 * Checks how transforms are combined, replaced, saved and restored, without a graphics device. A
 * fake store keeps one matrix per transform kind, and the world and projection objects under test
 * are given it in place of a device. Results are judged by sending points through the current
 * matrix, with a small tolerance, or by comparing matrix elements. The fixture is built anew for
 * each test, so both transforms start as identity.
 */
#include "gpu/d3d/TransformationMatrixD3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The device side of a matrix: one transform per kind, nothing else.
class FakeTransforms : public d3d9::TransformStore {
public:
    FakeTransforms()
    {
        for (d3d9::Matrix& m : matrices)
            m = d3d9::MatrixIdentity();
    }
    d3d9::Result SetTransform(d3d9::TransformState state, const d3d9::Matrix& matrix) override
    {
        // The enum value is the index, so it must stay below the array's size of 3.
        matrices[static_cast<int>(state)] = matrix;
        return d3d9::kOk;
    }
    d3d9::Result GetTransform(d3d9::TransformState state, d3d9::Matrix* matrix) override
    {
        *matrix = matrices[static_cast<int>(state)];
        return d3d9::kOk;
    }
    d3d9::Matrix matrices[3];
};

// Treats the point as a row vector with w = 1 and divides the result by its w.
Vector3 Apply(GPU::TransformationMatrix& matrix, Vector3 p)
{
    const d3d9::Vector3f r = d3d9::Vec3TransformCoord({p.x, p.y, p.z}, GPU::ToDeviceMatrix(matrix.Get()));
    return Vector3(r.x, r.y, r.z);
}

void ExpectNear(Vector3 a, Vector3 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

Matrix4x4 Translation(float x, float y, float z)
{
    return GPU::FromDeviceMatrix(d3d9::MatrixTranslation(x, y, z));
}

Matrix4x4 Scaling(float s)
{
    return GPU::FromDeviceMatrix(d3d9::MatrixScaling(s, s, s));
}

struct MatrixFixture : ::testing::Test {
    // Declared before the two matrices because they take its address.
    FakeTransforms device;
    GPU::TransformationMatrixD3D world{nullptr, GPU::kMatrixWorld, &device};
    GPU::TransformationMatrixD3D projection{nullptr, GPU::kMatrixProjection, &device};
};

TEST_F(MatrixFixture, StepsApplyBeforeTheCurrentTransformAndMultiplyAfterIt)
{
    // Translate then Scale: the scaling reaches the point first.
    world.LoadIdentity();
    world.Translate(Vector3(1, 0, 0));
    world.Scale(Vector3(2, 2, 2));
    // Scaling gives 2 and the translation then 3; the opposite order would give 4, as in the last
    // case below.
    ExpectNear(Apply(world, Vector3(1, 0, 0)), Vector3(3, 0, 0));

    // Multiply appends: Scale, then the translation after it.
    world.LoadIdentity();
    world.Scale(Vector3(2, 2, 2));
    world.Multiply(Translation(1, 0, 0));
    ExpectNear(Apply(world, Vector3(1, 0, 0)), Vector3(3, 0, 0));

    world.LoadIdentity();
    world.Translate(Vector3(1, 0, 0));
    world.Multiply(Scaling(2));
    ExpectNear(Apply(world, Vector3(1, 0, 0)), Vector3(4, 0, 0));

    // The matrices of the two kinds are separate device transforms.
    ExpectNear(Apply(projection, Vector3(1, 2, 3)), Vector3(1, 2, 3));
}

TEST_F(MatrixFixture, RotationTurnsCounterClockwiseAboutTheAxis)
{
    world.LoadIdentity();
    world.Rotate(90, Vector3(0, 0, 5));  // the axis is normalised
    ExpectNear(Apply(world, Vector3(1, 0, 0)), Vector3(0, 1, 0));
    world.Rotate(90, Vector3(1, 0, 0));  // applies first: y to z, then z stays
    ExpectNear(Apply(world, Vector3(0, 1, 0)), Vector3(0, 0, 1));
}

// A zero axis has no length to divide by, and normalising it would spread NaN through the matrix.
// The call counts as a success.
TEST_F(MatrixFixture, RotationAboutAZeroAxisChangesNothing)
{
    world.Set(Translation(1, 2, 3));
    const Matrix4x4 before = world.Get();
    EXPECT_EQ(world.Rotate(45, Vector3(0, 0, 0)), GPU::kSuccess);
    const Matrix4x4 after = world.Get();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FALSE(std::isnan(after.m[i]));
        EXPECT_EQ(after.m[i], before.m[i]);
    }
}

TEST_F(MatrixFixture, PerspectiveReplacesTheTransform)
{
    // Starting from a translation tells replacing apart from multiplying.
    projection.Set(Translation(5, 5, 5));
    projection.SetPerspective(90, 1, 1, 100);
    const Matrix4x4 m = projection.Get();
    EXPECT_NEAR(m(0, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(m(1, 1), 1.0f, 1e-5f);
    // This is far / (near - far) = 100 / (1 - 100). Element (3, 2) is that times near, and so
    // equal here because near is 1.
    EXPECT_NEAR(m(2, 2), -100.0f / 99.0f, 1e-5f);
    EXPECT_EQ(m(2, 3), -1.0f);
    EXPECT_NEAR(m(3, 2), -100.0f / 99.0f, 1e-5f);
    for (const auto& [r, c] : {std::pair{0, 1}, {1, 0}, {3, 0}, {3, 1}, {3, 3}, {0, 3}})
        EXPECT_EQ(m(r, c), 0.0f) << r << "," << c;

    // A degenerate projection leaves the transform alone.
    struct Degenerate {
        float fov, aspect, zNear, zFar;
    };
    // Each case would divide by zero: a zero angle, a zero aspect, or near equal to far.
    for (const Degenerate& d : {Degenerate{0, 1, 1, 100}, Degenerate{60, 0, 1, 100}, Degenerate{60, 1, 5, 5}}) {
        projection.Set(Translation(5, 5, 5));
        projection.SetPerspective(d.fov, d.aspect, d.zNear, d.zFar);
        EXPECT_EQ(projection.Get().m, Translation(5, 5, 5).m);
    }
}

TEST_F(MatrixFixture, PushAndPopRestoreNestedTransforms)
{
    world.Set(Translation(1, 0, 0));
    world.Push();
    world.Rotate(90, Vector3(0, 0, 1));
    world.Push();
    world.Scale(Vector3(3, 3, 3));
    world.Pop();
    // The rotation gives (0, 1, 0) and the translation (1, 1, 0). Had the scaling survived Pop, y
    // would be 3.
    ExpectNear(Apply(world, Vector3(1, 0, 0)), Vector3(1, 1, 0));
    world.Pop();
    EXPECT_EQ(world.Get().m, Translation(1, 0, 0).m);
}

} // namespace
