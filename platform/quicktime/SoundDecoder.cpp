/*
 * Pulls compressed packets from the file, decodes them and pushes the samples through a resampler
 * until the caller's buffer is full. Open has to succeed first; Seek then picks the place and
 * Produce does the work, calling Decode for input and MakeResampler for the current rate. Speed
 * comes from telling the resampler a false input rate, while positions are kept in true file
 * seconds throughout, which lets GetNextTime report where the output stands. Nothing here locks,
 * so calls on one decoder must not overlap.
 */
#include "platform/quicktime/SoundDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace quicktime {

namespace {

// Rates outside these play silently: the resampler's input rate must stay a
// sane number of samples a second.
constexpr double kSlowest = 1.0 / 16;
constexpr double kFastest = 16;
// Size of the plane pointer array in Produce; frames with more channels are dropped there.
constexpr int kMostChannels = 64;

} // namespace

// Each of these calls accepts a null pointer, so an Open that stopped halfway is cleaned up here
// as well.
SoundDecoder::~SoundDecoder()
{
    swr_free(&m_resampler);
    avcodec_free_context(&m_decoder);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avformat_close_input(&m_demuxer);
}

bool SoundDecoder::Open(const std::string& path, int stream, unsigned outRate, unsigned outChannels,
                        std::string& error)
{
    m_stream = stream;
    m_outRate = outRate;
    m_outChannels = outChannels;
    // Only ever the local file, as for the pictures.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The "file:" prefix keeps a path that contains a colon from being read as a protocol name.
    const int opened = avformat_open_input(&m_demuxer, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0 || avformat_find_stream_info(m_demuxer, nullptr) < 0) {
        error = "the file cannot be read";
        return false;
    }
    if (stream < 0 || unsigned(stream) >= m_demuxer->nb_streams ||
        m_demuxer->streams[stream]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        error = "no such sound track";
        return false;
    }
    // Spares the demuxer the work of handing out packets of the other streams; Decode still checks
    // the index.
    for (unsigned i = 0; i < m_demuxer->nb_streams; ++i)
        if (int(i) != stream)
            m_demuxer->streams[i]->discard = AVDISCARD_ALL;
    const AVStream* s = m_demuxer->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
    m_decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!m_decoder || avcodec_parameters_to_context(m_decoder, s->codecpar) < 0 ||
        avcodec_open2(m_decoder, codec, nullptr) < 0) {
        error = std::string("no decoder for ") + avcodec_get_name(s->codecpar->codec_id);
        return false;
    }
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame) {
        error = "out of memory";
        return false;
    }
    m_inRate = m_decoder->sample_rate;
    if (m_inRate <= 0) {
        error = "the sound track has no sample rate";
        return false;
    }
    // Seconds per timestamp tick, used to turn stamps into file time and back.
    m_timeBase = av_q2d(s->time_base);
    return true;
}

bool SoundDecoder::MakeResampler(double rate)
{
    // The track is labelled with a scaled rate: 44100 Hz at rate 2 is passed off as 88200, so each
    // second of output uses up two seconds of the track.
    const std::int64_t labelled = std::llround(double(m_inRate) * rate);
    // The resampler is kept while the labelled rate stays the same. A new rate builds a new one,
    // and samples held in the old one are dropped.
    if (m_resampler && labelled == m_resamplerRate)
        return true;
    swr_free(&m_resampler);
    m_resamplerRate = 0;
    AVChannelLayout in = {};
    // Without a stated channel order the usual layout for that number of channels is assumed, with
    // at least one channel.
    if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || m_decoder->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&in, std::max(m_decoder->ch_layout.nb_channels, 1));
    else
        av_channel_layout_copy(&in, &m_decoder->ch_layout);
    AVChannelLayout out = {};
    av_channel_layout_default(&out, int(m_outChannels));
    const int made = swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, int(m_outRate), &in,
                                         m_decoder->sample_fmt, int(labelled), 0, nullptr);
    // Read before the layout is released, which clears the count.
    const bool mono = in.nb_channels == 1;
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0 || !m_resampler)
        return false;
    // A mono track is heard whole on every channel, not 3 dB down as the
    // resampler's centre channel would be.
    if (mono) {
        const std::vector<double> matrix(m_outChannels, 1.0);
        swr_set_matrix(m_resampler, matrix.data(), 1);
    }
    // Always a true resampler, so that drift can be compensated without
    // starting it again.
    av_opt_set_int(m_resampler, "flags", SWR_FLAG_RESAMPLE, 0);
    if (swr_init(m_resampler) < 0) {
        // Leaves m_resampler null, which the other methods read as having none; the next Produce
        // tries again.
        swr_free(&m_resampler);
        return false;
    }
    m_resamplerRate = labelled;
    return true;
}

void SoundDecoder::Seek(double seconds)
{
    if (!m_demuxer || !m_decoder)
        return;
    const std::int64_t stamp = std::int64_t(std::floor(seconds / m_timeBase));
    // If the track's own index cannot seek, the whole file is tried, with the time in AV_TIME_BASE
    // units instead of the stream's ticks.
    if (av_seek_frame(m_demuxer, m_stream, stamp, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_demuxer, -1, std::int64_t(std::max(seconds, 0.0) * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    // Also ends the decoder's draining state, so that sound can be had again after the end was
    // reached.
    avcodec_flush_buffers(m_decoder);
    // What the resampler held belongs to the old place.
    swr_free(&m_resampler);
    m_resamplerRate = 0;
    m_draining = false;
    m_ended = false;
    // The demuxer lands at or before the wanted time; Produce throws away the samples in between.
    // A negative time means no trimming.
    m_trimTo = seconds;
    m_inputEnd = seconds;
}

// Leaves the next decoded frame in m_frame. The decoder is asked first and fed a packet only when
// it wants more.
bool SoundDecoder::Decode()
{
    for (;;) {
        const int received = avcodec_receive_frame(m_decoder, m_frame);
        if (received >= 0)
            return true;
        if (received != AVERROR(EAGAIN) || m_draining)
            return false;
        // A failed read counts as the end of the file. The null packet makes the decoder give up
        // the frames it still holds, and only after those does this method return false.
        if (av_read_frame(m_demuxer, m_packet) < 0) {
            m_draining = true;
            avcodec_send_packet(m_decoder, nullptr);
            continue;
        }
        // The result is not checked: a packet the decoder rejects is passed over and reading goes
        // on.
        if (m_packet->stream_index == m_stream)
            avcodec_send_packet(m_decoder, m_packet);
        av_packet_unref(m_packet);
    }
}

long SoundDecoder::Produce(std::int16_t* frames, long count, double rate)
{
    if (!m_decoder || rate < kSlowest || rate > kFastest || !MakeResampler(rate))
        return 0;
    long produced = 0;
    // A pointer with no samples behind it takes what the resampler holds
    // without flushing it, which a null input would.
    const std::uint8_t* nothing[1] = {reinterpret_cast<const std::uint8_t*>(frames)};
    while (produced < count) {
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(frames + produced * long(m_outChannels))};
        const int room = int(count - produced);
        // Takes what the resampler already holds before decoding more, so leftovers of the last
        // call come out first and in order.
        int got = swr_convert(m_resampler, out, room, nothing, 0);
        if (got < 0)
            break;
        if (got > 0) {
            produced += got;
            continue;
        }
        if (m_ended)
            break;
        if (!Decode()) {
            m_ended = true;
            // Null input flushes the resampler, bringing out the tail it kept back for its filter.
            got = swr_convert(m_resampler, out, room, nullptr, 0);
            if (got > 0)
                produced += got;
            break;
        }
        const int samples = m_frame->nb_samples;
        const std::int64_t stamp = m_frame->best_effort_timestamp;
        // A frame without a timestamp is taken to follow directly on the one before.
        const double start = stamp == AV_NOPTS_VALUE ? m_inputEnd : double(stamp) * m_timeBase;
        const double end = start + double(samples) / m_inRate;
        int skip = 0;
        if (m_trimTo >= 0) {
            // The frame lies wholly before the place sought, so only the position moves on.
            if (end <= m_trimTo) {
                m_inputEnd = end;
                av_frame_unref(m_frame);
                continue;
            }
            // With 1.0 s sought, a 44100 Hz frame of 1024 samples starting at 0.99 s loses its
            // first 441. A frame that starts after the place sought loses none.
            skip = std::clamp(int(std::lround((m_trimTo - start) * m_inRate)), 0, samples);
            m_trimTo = -1;
        }
        const std::uint8_t* in[kMostChannels] = {};
        const int bytes = av_get_bytes_per_sample(AVSampleFormat(m_frame->format));
        const bool planar = av_sample_fmt_is_planar(AVSampleFormat(m_frame->format));
        const int channels = m_frame->ch_layout.nb_channels;
        if (channels < 1 || channels > kMostChannels) {
            av_frame_unref(m_frame);
            continue;
        }
        const int planes = planar ? channels : 1;
        // Planar sound has one pointer per channel, interleaved sound a single one covering all.
        // Skipping 441 samples of 16-bit stereo moves each planar pointer by 882 bytes, the
        // interleaved one by 1764.
        for (int p = 0; p < planes; ++p)
            in[p] = m_frame->extended_data[p] + std::ptrdiff_t(skip) * bytes * (planar ? 1 : channels);
        // Input that finds no room in the output stays in the resampler for the next pass.
        got = swr_convert(m_resampler, out, room, in, samples - skip);
        m_inputEnd = end;
        av_frame_unref(m_frame);
        if (got > 0)
            produced += got;
    }
    return produced;
}

double SoundDecoder::GetNextTime() const
{
    if (m_trimTo >= 0)
        return m_trimTo;
    // Asked for in units of the labelled rate, the delay is a count of track samples, hence the
    // division by m_inRate at whatever speed. With input fed up to 5.0 s and 2205 samples held at
    // 44100 Hz, the next frame is at 4.95 s.
    const std::int64_t held = m_resampler ? swr_get_delay(m_resampler, m_resamplerRate) : 0;
    return m_inputEnd - double(held) / m_inRate;
}

// Acts on the present resampler only, so the correction is lost after Seek or a change of rate.
void SoundDecoder::Compensate(double ahead, double rate)
{
    if (!m_resampler || rate <= 0)
        return;
    const int distance = int(m_outRate);
    // At most half a per cent faster or slower: a pitch change nobody hears.
    const int limit = distance / 200;
    // Dividing by the rate turns movie seconds into output seconds. At 48000 Hz, 0.002 s ahead
    // gives 96 extra frames at rate 1 and 48 at rate 2; the limit is 240.
    const int delta = std::clamp(int(std::lround(ahead / rate * m_outRate)), -limit, limit);
    swr_set_compensation(m_resampler, delta, delta ? distance : 0);
}

} // namespace quicktime
