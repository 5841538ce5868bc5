// Scene of the state chart: 200 runs of 3 channels at a load of 3 erlangs (T = 100, warm-up
// 6), the shares of time with k channels busy beside the truncated Poisson law.
#include <QChart>
#include <QChartView>
#include <cstdint>
#include <vector>

#include "Application.h"
#include "LawRun.h"
#include "LossTheory.h"
#include "Scenes.h"
#include "StateChart.h"
#include "StateTimes.h"

namespace {

struct StateEvents {
    StateTimes states;
    void Served(double arrival, double end) { states.Served(arrival, end); }
    void Refused(double) {}
};

void StateChartScene(SceneShooter& shooter)
{
    const ServiceSampler service(ServiceLaw{}, 2);
    PooledStates pooled(3);
    StateEvents events;
    for (std::uint32_t i = 0; i < 200; ++i) {
        Generator generator;
        generator.Seed(1700000000 + i);  // a fixed seed: the same picture at every making
        events.states.Begin(3, 6);
        events.states.Finish(SimulateLawRun({3, 100, 1.5}, service, generator, events).end);
        pooled.Add(events.states.Times());
    }
    const std::vector<double> law = StateProbabilities(3, 3);
    const std::vector<RatioEstimate> shares = pooled.Shares();
    QChartView view;
    view.setChart(MakeStateChart({law, shares}, view.font(), Application->DecimalSeparator()));
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(760, 420);
    shooter.Save(&view, "state-chart");
}

SMO_SCENE(StateChartScene);

}  // namespace
