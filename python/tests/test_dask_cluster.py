"""qzcoordinates on a distributed cluster: two worker processes of a distributed.LocalCluster on
this machine (loopback only, no dashboard), running showers over a partitioned DataFrame and
dask arrays and a scramble in tasks of sets; every value bit for bit the in-process one."""

import numpy as np
import pytest

import qzcoordinates as qz

from conftest import assert_same_bits

distributed = pytest.importorskip("distributed", reason="distributed (python3-distributed) is not installed")
dd = pytest.importorskip("dask.dataframe")
da = pytest.importorskip("dask.array")
pd = pytest.importorskip("pandas")

# Debian's distributed 2022.12 on its tornado asks for an event loop the old way.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                       host="127.0.0.1", dashboard_address=None,
                                       protocol="tcp://", silence_logs=40)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def events(n, seed):
    rng = np.random.default_rng(seed)
    s = np.sqrt(rng.random(n)) * 0.9
    a = rng.random(n) * 2 * np.pi
    return pd.DataFrame({
        "gps": rng.integers(1230000000, 1356000000, n).astype(np.uint32),
        "u": s * np.cos(a), "v": s * np.sin(a),
        "x": rng.uniform(-1e4, 1e4, n), "y": rng.uniform(-1e4, 1e4, n),
        # Variances of at least 1e-6 against |cov_uv| below 5e-7: positive semi-definite.
        "cov_uu": 1e-6 + rng.random(n) * 1e-4, "cov_vv": 1e-6 + rng.random(n) * 1e-4,
        "cov_uv": (rng.random(n) - 0.5) * 1e-6,
    })


def test_showers_on_two_worker_processes_are_the_in_process_bits(client):
    frame = events(200000, 3)
    ddf = dd.from_pandas(frame, npartitions=8)
    sky = qz.showers(ddf)  # lazy: nothing has run yet
    table = client.compute(sky).result()
    # The tasks ran in the worker processes, not here.
    assert {w["name"] for w in client.scheduler_info()["workers"].values()} == {0, 1}
    assert table.index.equals(frame.index)
    expected = qz.showers(frame)
    for key in expected:
        assert_same_bits(table[key].to_numpy(), expected[key])
    # dask arrays through map_blocks.
    arrays = {k: da.from_array(frame[k].to_numpy(), chunks=30000) for k in ("gps", "u", "v")}
    lazy = qz.showers(**arrays, frame="of-date")
    got = client.compute(lazy).result()
    for key, value in qz.showers(frame[["gps", "u", "v"]], frame="of-date").items():
        assert_same_bits(got[key], value)


def test_scramble_in_tasks_of_sets_on_the_cluster(client):
    frame = events(20000, 4)
    gps, u, v, x = (frame[k].to_numpy() * 1.0 for k in ("gps", "u", "v", "x"))
    lazy = qz.dask.scramble(da.from_array(gps, chunks=5000), u, v, 10, 77, x=x, sets_per_task=3)
    got = client.compute(lazy).result()
    whole = qz.scramble(gps, u, v, 10, 77, x=x)
    for key in whole:
        assert_same_bits(got[key], whole[key])
