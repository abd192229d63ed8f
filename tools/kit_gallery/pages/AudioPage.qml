import QtQuick
import Parlavox.Kit

GalleryPage {
    id: page
    readonly property var sink: (value) => {}
    readonly property var peaks: Array.from({ length: 2000 }, (_, i) => Math.abs(Math.sin(i / 37) * Math.cos(i / 11)))
    readonly property var levels: Array.from({ length: 80 }, (_, i) => (i % 17) / 16)

    GallerySection {
        caption: "PxWaveform: idle, progress 0.35, seekable, three peaks"
        Column {
            spacing: 10
            PxWaveform { width: 420; peaks: page.peaks }
            PxWaveform { width: 420; peaks: page.peaks; progress: 0.35 }
            PxWaveform { width: 420; peaks: page.peaks; progress: 0.8; seekHandler: page.sink }
            PxWaveform { width: 100; peaks: [0.2, 1.0, 0.5] }
        }
    }
    GallerySection {
        caption: "PxLevelMeter: live and held; PxMeterPanel at 16 and 40"
        Column {
            spacing: 10
            PxLevelMeter { width: 400; height: 40; levels: page.levels }
            PxLevelMeter { width: 400; height: 40; levels: page.levels; held: true }
            PxLevelMeter { width: 40; height: 20; levels: [0.9, 0.5, 0.1] }
            PxMeterPanel { width: 400; height: PxTheme.size["size.meterPanel"]; levels: page.levels }
            PxMeterPanel { width: 400; height: PxTheme.size["size.meter"]; levels: page.levels; held: true }
        }
    }
    GallerySection {
        caption: "PxSignalBars at 12, 22 and 28"
        PxSignalBars { barHeight: 12 }
        PxSignalBars { barHeight: 22 }
        PxSignalBars { barHeight: 28 }
        PxText { text: "Parlavox"; typeToken: "type.wordmark"; colorToken: "text.title" }
    }
}
