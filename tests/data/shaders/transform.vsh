float4x4 worldViewProjection;
float2 texelOffset;
struct Out { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out main(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0)
{
    Out o;
    o.position = mul(worldViewProjection, position);
    o.colour = colour;
    o.uv = uv + texelOffset;
    return o;
}
