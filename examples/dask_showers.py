#!/usr/bin/env python3
"""Showers to the sky with dask: a partitioned CSV set of synthetic showers in, their sky
coordinates written back partitioned, every step run by dask's workers.

    python3 examples/dask_showers.py --rows 10000000 --partitions 40 --workers 4
    python3 examples/dask_showers.py --scheduler tcp://scheduler-host:8786   # a real cluster

Writes DIR/showers/part-*.csv (gps, u, v, x, y, cov_uu, cov_vv, cov_uv; made here unless they
exist), then DIR/sky/part-*.csv (the input columns and those of qzcoordinates.showers, in
degrees) and prints the rows written, the time and the rate. Without --scheduler it starts a
distributed.LocalCluster of --workers processes on this machine (loopback only; without the
distributed package, dask's threads). The same code runs on a cluster given its scheduler's
address; the CSV folders must then be on a file system every worker sees. Parquet (pyarrow)
serves as well where it is installed: dd.read_parquet / to_parquet in place of the CSV calls.
"""
import argparse
import pathlib
import sys
import time

import numpy as np


def make_partition(index, rows, seed):
    """One partition of synthetic showers: four years of GPS seconds, isotropic directions up to
    60 degrees, cores within 10 km, small covariances."""
    import pandas as pd
    rng = np.random.default_rng([seed, index])
    s = np.sqrt(rng.random(rows)) * np.sin(np.radians(60))
    a = rng.random(rows) * 2 * np.pi
    return pd.DataFrame({
        "gps": rng.integers(1230000000, 1356000000, rows).astype(np.uint32),
        "u": s * np.cos(a), "v": s * np.sin(a),
        "x": rng.uniform(-1e4, 1e4, rows).round(1), "y": rng.uniform(-1e4, 1e4, rows).round(1),
        "cov_uu": rng.uniform(1e-5, 1e-3, rows), "cov_vv": rng.uniform(1e-5, 1e-3, rows),
        "cov_uv": rng.uniform(-5e-6, 5e-6, rows),
    })


def sky_of(part, frame):
    """A partition's showers and their sky, side by side (the index kept)."""
    import qzcoordinates as qz
    return part.join(qz.showers(part, frame=frame, as_frame=True))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rows", type=float, default=2e5, help="showers (default 2e5; 1e7 at scale)")
    parser.add_argument("--partitions", type=int, default=8)
    parser.add_argument("--workers", type=int, default=2, help="processes of the local cluster")
    parser.add_argument("--scheduler", help="address of a running scheduler (no local cluster)")
    parser.add_argument("--frame", default="icrs", choices=["icrs", "of-date"])
    parser.add_argument("--dir", default="dask_showers", help="where the CSV folders go")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    import dask
    import dask.dataframe as dd
    import qzcoordinates  # noqa: F401 (fails early where the module is not on the path)

    rows, parts = int(args.rows), args.partitions
    base = pathlib.Path(args.dir)
    source, target = base / "showers", base / "sky"
    client = cluster = None
    try:
        import distributed
        if args.scheduler:
            client = distributed.Client(args.scheduler)
        else:
            cluster = distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1,
                                               processes=True, host="127.0.0.1",
                                               dashboard_address=None, silence_logs=40)
            client = distributed.Client(cluster)
    except ImportError:
        if args.scheduler:
            sys.exit("dask_showers.py: --scheduler needs the distributed package")
        dask.config.set(scheduler="threads")

    made = not source.is_dir() or not any(source.glob("part-*.csv"))
    if made:
        sizes = [rows // parts + (k < rows % parts) for k in range(parts)]
        made = dd.from_delayed([dask.delayed(make_partition)(k, n, args.seed)
                                for k, n in enumerate(sizes)],
                               meta=make_partition(0, 0, args.seed))
        made.to_csv(str(source / "part-*.csv"), index=False)

    start = time.perf_counter()
    showers = dd.read_csv(str(source / "part-*.csv"), dtype={"gps": np.uint32})
    meta = sky_of(showers._meta, args.frame)
    sky = showers.map_partitions(sky_of, args.frame, meta=meta)
    sky.to_csv(str(target / "part-*.csv"), index=False)
    seconds = time.perf_counter() - start
    written = sum(sum(1 for _ in open(p)) - 1 for p in target.glob("part-*.csv"))
    print(f"{written} rows in {len(list(target.glob('part-*.csv')))} partitions to {target}/ "
          f"in {seconds:.2f} s ({written / seconds:,.0f} rows/s)")
    if client is not None:
        client.close()
    if cluster is not None:
        cluster.close()
    return 0 if written > 0 and (written == rows or not made) else 1


if __name__ == "__main__":
    sys.exit(main())
